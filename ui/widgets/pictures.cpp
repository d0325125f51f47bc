// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/widgets/pictures.h"

#include <QPainter>
#include <QPolygon>

namespace pulsimo {

// Holds the toggles' colours and draws the program's small pictures in code. Each picture starts
// as a pixmap filled with transparency, since a new QPixmap's content is undefined, and shapes are
// then painted at fixed positions. The icon alone is drawn in several sizes, from one set of
// coordinates.
TToggleColours StepToggleColours() {
  return {QColor(50, 50, 50), QColor(160, 160, 164), QColor(255, 0, 0), QColor(255, 0, 0)};
}

TToggleColours MuteToggleColours() {
  return {QColor(0, 255, 0), QColor(160, 160, 164), QColor(0, 96, 90), QColor(0, 96, 90)};
}

QPixmap ToggleGlyph(const QColor& colour) {
  QPixmap glyph(18, 18);
  glyph.fill(Qt::transparent);
  QPainter p(&glyph);
  // Rows 1 to 16 of 18, which leaves one transparent row above and one below.
  p.fillRect(0, 1, 18, 16, colour);
  return glyph;
}

QPixmap NrpnBarPicture() {
  QPixmap bar(64, 18);
  bar.fill(Qt::transparent);
  QPainter p(&bar);
  p.fillRect(0, 0, 64, 18, QColor(255, 140, 0));
  // Light from the top left: white outer edge, yellow inner edge; shadow bottom right.
  p.setPen(Qt::white);
  p.drawLine(0, 0, 63, 0);
  p.drawLine(0, 0, 0, 17);
  p.setPen(QColor(255, 255, 0));
  p.drawLine(1, 1, 62, 1);
  p.drawLine(1, 1, 1, 16);
  p.setPen(QColor(160, 80, 0));
  // Starts at 1, not 0, so that the white edge keeps the bottom left corner; the right-hand shadow
  // leaves it the top right one. The inner pair below does the same one pixel further in.
  p.drawLine(1, 17, 63, 17);
  p.drawLine(63, 1, 63, 17);
  p.setPen(QColor(205, 105, 0));
  p.drawLine(2, 16, 62, 16);
  p.drawLine(62, 2, 62, 16);
  return bar;
}

QPixmap StopPicture() {
  QPixmap picture(32, 21);
  picture.fill(Qt::transparent);
  QPainter p(&picture);
  // Ten columns stay free on either side, five rows above and four below.
  p.fillRect(10, 5, 12, 12, Qt::black);
  return picture;
}

QPixmap PlayPicture() {
  QPixmap picture(32, 21);
  picture.fill(Qt::transparent);
  QPainter p(&picture);
  // Smooths the triangle's sloping sides.
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(Qt::black);
  p.drawPolygon(QPolygon({QPoint(11, 4), QPoint(23, 10), QPoint(11, 17)}));
  return picture;
}

QIcon ProgramIcon() {
  QIcon icon;
  // With a picture for each common size, the desktop seldom has to scale one.
  for (int size : {16, 24, 32, 48, 64, 128, 256}) {
    QPixmap picture(size, size);
    picture.fill(Qt::transparent);
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing);
    // All shapes below are placed on a 128 x 128 grid. At size 16 the scale is 0.125, so a step 18
    // wide covers 2.25 pixels.
    p.scale(size / 128.0, size / 128.0);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::black);
    p.drawRoundedRect(4, 4, 120, 120, 16, 16);
    p.setBrush(QColor(255, 140, 0));
    p.drawRoundedRect(16, 8, 96, 8, 2, 2);
    // Columns at 16, 40, 70, 94; rows at 24, 56, 88; the set steps red.
    constexpr int Columns[] = {16, 40, 70, 94};
    constexpr int Rows[] = {24, 56, 88};
    // Indexed by row, then column: the middle row is red at x 40 and 94, the bottom row at 16 and
    // 70.
    constexpr bool Set[3][4] = {{false, false, false, false}, {false, true, false, true}, {true, false, true, false}};
    for (int r = 0; r < 3; ++r)
      for (int c = 0; c < 4; ++c)
        p.fillRect(Columns[c], Rows[r], 18, 16, Set[r][c] ? QColor(255, 0, 0) : QColor(50, 50, 50));
    // Painting must be finished before the icon takes its copy of the picture.
    p.end();
    icon.addPixmap(picture);
  }
  return icon;
}

}  // namespace pulsimo
