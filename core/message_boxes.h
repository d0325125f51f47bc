// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <string_view>

namespace pulsimo {

// The program's two modal boxes, both captioned "Pulsimo". The window program
// shows real boxes; tests and tools record or print.
class IMessageBoxes {
 public:
  virtual ~IMessageBoxes() = default;
  // The program's own texts: a warning icon, one "OK", over the window in use
  // (centred on the screen without one). Returns after OK.
  virtual void ShowMessage(const std::string& text) = 0;
  // A failure that escaped an event handler: error icon, one OK. The text is
  // shown as ErrorReportText gives it. Returns after OK.
  virtual void ShowError(const std::string& text) = 0;
};

// The error report's text: "." is appended when the last character sorts after
// "." (letters, digits and Japanese characters all do).
std::string ErrorReportText(std::string_view text);

}  // namespace pulsimo
