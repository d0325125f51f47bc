// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <exception>
#include <utility>

#include "core/message_boxes.h"

namespace pulsimo {

// Runs one event handler. A failure that escapes it is shown by the error
// report, and the program goes on with the next event.
template <class F>
void RunHandler(IMessageBoxes& boxes, F&& handler) {
  try {
    std::forward<F>(handler)();
  } catch (const std::exception& e) {
    boxes.ShowError(e.what());
  }
}

}  // namespace pulsimo
