// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "core/message_boxes.h"

namespace pulsimo {

// The boxes of start-up: at most one comes before the main window; the
// others wait until it is up. Outside start-up every box passes at once.
//
// Threads: the user-interface thread only.
class TStartUpBoxes : public IMessageBoxes {
 public:
  explicit TStartUpBoxes(IMessageBoxes& boxes) : Boxes_(boxes) {}

  void ShowMessage(const std::string& text) override;
  void ShowError(const std::string& text) override;

  void Hold() { Holding_ = true; }
  // Start-up is over: what waited is shown now, in order.
  void Release();
  bool Waiting() const { return !Waiting_.empty(); }

 private:
  void Pass(bool error, const std::string& text);

  IMessageBoxes& Boxes_;
  bool Holding_ = false;
  bool Shown_ = false;                                 // one came already while holding
  std::vector<std::pair<bool, std::string>> Waiting_;  // error?, text
};

}  // namespace pulsimo
