// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/widgets/look.h"

#include <QFontInfo>
#include <QStyle>
#include <QStyleFactory>
#include <algorithm>

namespace pulsimo {

QFont ProgramFont(const QFont& desktop) {
  QFont font = desktop;
  font.setFamilies({QStringLiteral("Liberation Sans"), QStringLiteral("DejaVu Sans"), QStringLiteral("IPAPGothic"),
                    QStringLiteral("IPAGothic")});
  font.setStyleHint(QFont::SansSerif);
  return font;
}

double DesktopFontScale() {
  const double pixels = QFontInfo(QApplication::font()).pixelSize();
  return std::max(1.0, pixels / DesignFontPixels);
}

void SetUpLook(QApplication& app) {
  // Controls sit at fixed pixel positions; one style keeps their sizes the same
  // on every desktop. Its own light palette matches the black window's controls.
  if (QStyle* fusion = QStyleFactory::create(QStringLiteral("Fusion"))) app.setStyle(fusion);
  app.setPalette(app.style()->standardPalette());
  app.setFont(ProgramFont(QApplication::font()));
}

}  // namespace pulsimo
