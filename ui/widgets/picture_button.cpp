// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/widgets/picture_button.h"

#include <QImage>
#include <QPainter>

#include "ui/widgets/bevel.h"

namespace pulsimo {

namespace {

// Paints a button from one picture and a greyed copy made once at construction, so that each
// repaint only picks one of the two. Bevel, picture and focus line go on in that order, each over
// the last.
QPixmap Greyed(const QPixmap& picture) {
  QImage image = picture.toImage().convertToFormat(QImage::Format_ARGB32);
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) {
      const QColor c = image.pixelColor(x, y);
      if (c.alpha() == 0) continue;
      // Squeezes brightness 0 to 255 into 160 to 224: black gives 160, 128 gives 192, white 224.
      // All stay darker than the button face's 240.
      const int g = 160 + qGray(c.rgb()) * 64 / 255;
      image.setPixelColor(x, y, QColor(g, g, g, c.alpha()));
    }
  return QPixmap::fromImage(image);
}

}  // namespace

TPictureButton::TPictureButton(const QPixmap& picture, QWidget* parent)
    : QPushButton(parent), Picture_(picture), Greyed_(Greyed(picture)) {
  // In a dialog, an auto-default button could be pressed by Enter.
  setAutoDefault(false);
  setFocusPolicy(Qt::StrongFocus);
}

void TPictureButton::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const bool sunken = isDown();
  DrawButtonBevel(p, rect(), sunken);
  const QPixmap& picture = isEnabled() ? Picture_ : Greyed_;
  // The picture moves with the pressed face.
  const int shift = sunken ? 1 : 0;
  DrawButtonPicture(p, size(), picture, QSize(6, 4), shift);
  if (hasFocus()) {
    QPen pen(Qt::black, 1, Qt::DotLine);
    p.setPen(pen);
    // The -4 allows for drawRect's extra pixel and leaves three pixels free on every side.
    p.drawRect(rect().adjusted(3, 3, -4, -4));
  }
}

}  // namespace pulsimo
