// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/nrpn_dialog/param_meaning.h"

#include <QCoreApplication>

#include "core/drum_pattern.h"

namespace pulsimo {

QString ParamMeaning(int param, int value) {
  // Both are offsets from 64, the instrument as it stands.
  switch (param) {
    case PitchCoarse: return value > 64 ? QString("+%1").arg(value - 64) : QString::number(value - 64);
    case Panpot:
      if (value == 0) return QCoreApplication::translate("pulsimo::TForm2", "random");
      if (value == 64) return QStringLiteral("C");
      return value < 64 ? QString("L%1").arg(64 - value) : QString("R%1").arg(value - 64);
    default: return QString();
  }
}

}  // namespace pulsimo
