// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <chrono>
#include <functional>

namespace pulsimo {

// A call made later on the user-interface thread, by its event loop.
//
// Threads: the user-interface thread only.
class ILaterCalls {
 public:
  virtual ~ILaterCalls() = default;
  virtual void CallAfter(std::chrono::nanoseconds after, std::function<void()> call) = 0;
  // Drops every call not yet made.
  virtual void CancelAll() = 0;
};

}  // namespace pulsimo
