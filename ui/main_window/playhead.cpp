// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/main_window/playhead.h"

#include <QPainter>

namespace pulsimo {

TPlayhead::TPlayhead(QWidget* parent) : QWidget(parent) {
  setObjectName("Playhead");
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setAttribute(Qt::WA_NoSystemBackground);
  setFocusPolicy(Qt::NoFocus);
  hide();
}

void TPlayhead::Mark(int step, const QRect& column) {
  if (step == Step_ && column == Column_) return;
  Step_ = step;
  Column_ = column;
  if (step < 0) {
    hide();
    return;
  }
  // One pixel round the buttons: the gap to the next column is no wider.
  setGeometry(column.adjusted(-1, -1, 1, 1));
  raise();
  show();
  update();
}

void TPlayhead::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setPen(QPen(QColor(255, 255, 0), 2));
  p.setBrush(Qt::NoBrush);
  p.drawRect(QRectF(rect()).adjusted(1, 1, -1, -1));
}

}  // namespace pulsimo
