// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/drop_down_list.h"

namespace pulsimo {

void TDropDownList::showPopup() {
  if (BeforePopup) BeforePopup();
  QComboBox::showPopup();
}

}  // namespace pulsimo
