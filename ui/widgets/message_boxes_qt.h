// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/message_boxes.h"

namespace pulsimo {

inline constexpr const char* ApplicationTitle = "Pulsimo";

// The program's two modal boxes as Qt message boxes, captioned with the
// application title. Object names "Message" and "ErrorReport" let tests find them.
class TQtMessageBoxes : public IMessageBoxes {
 public:
  void ShowMessage(const std::string& text) override;
  void ShowError(const std::string& text) override;
};

}  // namespace pulsimo
