// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <chrono>
#include <functional>
#include <utility>
#include <vector>

#include "sequencer/later_calls.h"

namespace pulsimo::testing {

// Later calls kept until the test makes them.
class TFakeLaterCalls : public ILaterCalls {
 public:
  void CallAfter(std::chrono::nanoseconds after, std::function<void()> call) override {
    Waiting.emplace_back(after, std::move(call));
  }
  void CancelAll() override { Waiting.clear(); }
  // Makes every call waiting now, as the event loop would once their time came.
  void RunAll() {
    std::vector<std::pair<std::chrono::nanoseconds, std::function<void()>>> calls;
    calls.swap(Waiting);
    for (auto& [after, call] : calls) call();
  }

  std::vector<std::pair<std::chrono::nanoseconds, std::function<void()>>> Waiting;
};

}  // namespace pulsimo::testing
