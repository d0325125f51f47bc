// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/widgets/palettes.h"

#include <QApplication>

namespace pulsimo {

// Builds palettes that either set every role, so that nothing is inherited, or set only a few and
// leave the rest to the parent.
QPalette ControlPalette() {
  const QPalette base = QApplication::palette();
  QPalette p;
  for (int g = 0; g < QPalette::NColorGroups; ++g)
    for (int r = 0; r < QPalette::NColorRoles; ++r) {
      const auto group = static_cast<QPalette::ColorGroup>(g);
      const auto role = static_cast<QPalette::ColorRole>(r);
      // Setting a brush marks its role as set here; Qt fills unmarked roles from the parent
      // widget. Returning base itself would carry over only the marks it has.
      p.setBrush(group, role, base.brush(group, role));
    }
  return p;
}

QPalette ControlPalette(const QColor& background) {
  QPalette p = ControlPalette();
  // Without a group named, this covers disabled and inactive controls too.
  p.setColor(QPalette::Base, background);
  p.setColor(QPalette::Button, background);
  return p;
}

QPalette BlackWindowPalette() {
  QPalette p;
  p.setColor(QPalette::Window, Qt::black);
  return p;
}

QPalette CaptionPalette(const QColor& text) {
  QPalette p;
  p.setColor(QPalette::WindowText, text);
  return p;
}

}  // namespace pulsimo
