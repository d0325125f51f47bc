// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <ostream>
#include <string>

#include "core/message_boxes.h"

namespace pulsimo {

// The boxes of a command-line tool: both kinds of text go to one stream,
// standard error as a rule, a line each.
class TConsoleBoxes : public IMessageBoxes {
 public:
  explicit TConsoleBoxes(std::ostream& err) : Err(err) {}
  void ShowMessage(const std::string& text) override { Err << text << '\n'; }
  void ShowError(const std::string& text) override { Err << ErrorReportText(text) << '\n'; }

 private:
  std::ostream& Err;
};

}  // namespace pulsimo
