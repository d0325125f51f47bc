// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/startup/start_up_boxes.h"

namespace pulsimo {

// Both kinds of box go through Pass: while held, the first is shown and the rest queue until
// Release shows them in order.
void TStartUpBoxes::ShowMessage(const std::string& text) { Pass(false, text); }

void TStartUpBoxes::ShowError(const std::string& text) { Pass(true, text); }

void TStartUpBoxes::Pass(bool error, const std::string& text) {
  if (Holding_ && Shown_) {
    Waiting_.emplace_back(error, text);
    return;
  }
  // Set before the box opens, so that one asked for while it is open already waits.
  Shown_ = Holding_;
  if (error)
    Boxes_.ShowError(text);
  else
    Boxes_.ShowMessage(text);
}

void TStartUpBoxes::Release() {
  // Cleared first, or Pass could queue the boxes again.
  Holding_ = false;
  std::vector<std::pair<bool, std::string>> waiting;
  waiting.swap(Waiting_);
  for (const auto& [error, text] : waiting) Pass(error, text);
}

}  // namespace pulsimo
