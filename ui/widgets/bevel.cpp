// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/widgets/bevel.h"

#include <algorithm>
#include <cmath>

namespace pulsimo {

// Paints the parts of a picture button: a face with a two-pixel edge that fills the rectangle, and
// a picture centred and scaled to fit.
void DrawButtonBevel(QPainter& p, const QRect& r, bool sunken) {
  const QColor light = Qt::white;
  const QColor shadow(160, 160, 160);
  const QColor dark(105, 105, 105);
  p.fillRect(r, ButtonFace);
  // QRect's right and bottom are the last pixels inside, so the lines stay within r.
  const int l = r.left(), t = r.top(), rt = r.right(), b = r.bottom();
  // Draws one ring, inset pixels from the outside. The second colour is drawn last and so takes
  // the top right and bottom left corners.
  auto edge = [&](const QColor& topLeft, const QColor& bottomRight, int inset) {
    p.setPen(topLeft);
    p.drawLine(l + inset, t + inset, rt - inset, t + inset);
    p.drawLine(l + inset, t + inset, l + inset, b - inset);
    p.setPen(bottomRight);
    p.drawLine(l + inset, b - inset, rt - inset, b - inset);
    p.drawLine(rt - inset, t + inset, rt - inset, b - inset);
  };
  if (sunken) {
    edge(dark, light, 0);
    edge(shadow, ButtonFace, 1);
  } else {
    edge(light, dark, 0);
    edge(ButtonFace, shadow, 1);
  }
}

void DrawButtonPicture(QPainter& p, const QSize& button, const QPixmap& picture, QSize margins, int shift) {
  // The smaller ratio lets the picture and its margins fit both ways. A 32 x 21 picture with
  // margins of 6 x 4 on a 57 x 50 button gives min(1.5, 2) = 1.5, so it is drawn at 48 x 31.
  const double k = std::min(static_cast<double>(button.width()) / (picture.width() + margins.width()),
                            static_cast<double>(button.height()) / (picture.height() + margins.height()));
  // Within one per cent of full size the picture is drawn unscaled, which keeps its pixels sharp.
  if (std::abs(k - 1.0) < 0.01) {
    p.drawPixmap((button.width() - picture.width()) / 2 + shift, (button.height() - picture.height()) / 2 + shift,
                 picture);
    return;
  }
  const QSize size(static_cast<int>(picture.width() * k), static_cast<int>(picture.height() * k));
  p.drawPixmap(
      QRect(QPoint((button.width() - size.width()) / 2 + shift, (button.height() - size.height()) / 2 + shift), size),
      picture);
}

}  // namespace pulsimo
