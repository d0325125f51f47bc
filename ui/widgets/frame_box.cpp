// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/widgets/frame_box.h"

#include <QPainter>

namespace pulsimo {

// Replaces the group box's own painting with a grey rectangle, a white one a pixel further right
// and down, and the caption over the top line.
TFrameBox::TFrameBox(const QString& caption, QWidget* parent) : QGroupBox(caption, parent) {
  setFlat(true);
  setFocusPolicy(Qt::NoFocus);
}

void TFrameBox::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const QFontMetrics metrics(font());
  // Half the caption's height, so that the line meets the caption at its middle.
  const int top = title().isEmpty() ? 0 : metrics.height() / 2;
  // drawRect covers one pixel more than the width: in a frame 100 wide, grey spans columns 0 to 98
  // and white 1 to 99.
  const QRect r = rect().adjusted(0, top, -1, -1);
  p.setPen(QColor(160, 160, 160));
  p.drawRect(r.adjusted(0, 0, -1, -1));
  p.setPen(Qt::white);
  p.drawRect(r.adjusted(1, 1, 0, 0));
  if (!title().isEmpty()) {
    const QRect text(8, 0, metrics.horizontalAdvance(title()), metrics.height());
    // Wipes out the line behind the caption.
    p.fillRect(text, palette().window());
    p.setPen(palette().windowText().color());
    p.drawText(text, Qt::AlignLeft | Qt::AlignVCenter, title());
  }
}

}  // namespace pulsimo
