// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/nrpn_dialog/param_meaning.h"

#include <QCoreApplication>

#include "core/drum_pattern.h"
#include "midi/gs_drum_params.h"

namespace pulsimo {

// Turns a parameter's raw number into the short text beside its edit. XG's extras show their
// distance from GsCentre, while pitch and pan use the helpers from gs_drum_params.h. Zero gets no
// sign, and the value's range is not checked here.
QString ParamMeaning(int param, int value) {
  // XG's five beyond the six: offsets from the instrument's own.
  if (param >= DrumParamCount) {
    const int offset = value - GsCentre;
    return offset > 0 ? QString("+%1").arg(offset) : QString::number(offset);
  }
  switch (param) {
    case PitchCoarse: {
      const int semitones = PitchSemitones(value);
      return semitones > 0 ? QString("+%1").arg(semitones) : QString::number(semitones);
    }
    case Panpot: {
      // Asked before the place is worked out, since random has no side to name.
      if (PanIsRandom(value)) return QCoreApplication::translate("pulsimo::TForm2", "random");
      const int place = PanFromCentre(value);
      if (place == 0) return QStringLiteral("C");
      return place < 0 ? QString("L%1").arg(-place) : QString("R%1").arg(place);
    }
    // An empty text leaves the label blank.
    default: return QString();
  }
}

}  // namespace pulsimo
