// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/widgets/click_label.h"

#include <QMouseEvent>

namespace pulsimo {

// Turns a left press and a left release inside the label into clicked(), with Pressed_ carrying
// the press over to the release.
void TClickLabel::mousePressEvent(QMouseEvent* event) { Pressed_ = event->button() == Qt::LeftButton; }

void TClickLabel::mouseReleaseEvent(QMouseEvent* event) {
  // Qt sends the release here even when the pointer has left the label, hence the position check.
  const bool click = Pressed_ && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
  Pressed_ = false;
  if (click) emit clicked();
}

}  // namespace pulsimo
