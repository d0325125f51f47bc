// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/widgets/drop_down_list.h"

#include <QWheelEvent>

namespace pulsimo {

// Calls BeforePopup, if set, ahead of the base class's popup, and filters wheel events by focus.
void TDropDownList::showPopup() {
  if (BeforePopup) BeforePopup();
  QComboBox::showPopup();
}

void TDropDownList::wheelEvent(QWheelEvent* event) {
  // Qt passes an ignored wheel event on to the parent.
  if (hasFocus())
    QComboBox::wheelEvent(event);
  else
    event->ignore();
}

}  // namespace pulsimo
