// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

#include "device_choice/device_choice_views.h"
#include "tests/fakes/log.h"

namespace pulsimo::testing {

// Logs each pause ("sleep 100") instead of sleeping.
class TFakeWaits : public IWaits {
 public:
  explicit TFakeWaits(TLog& log) : Log_(log) {}
  void Sleep(int milliseconds) override { Log_.push_back("sleep " + std::to_string(milliseconds)); }

 private:
  TLog& Log_;
};

}  // namespace pulsimo::testing
