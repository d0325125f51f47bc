// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <vector>

#include "core/message_boxes.h"
#include "tests/fakes/log.h"

namespace pulsimo::testing {

// The two boxes, as texts in the order shown; with a log, also logged as
// "message ..." and "error ...".
class TFakeBoxes : public IMessageBoxes {
 public:
  TFakeBoxes() = default;
  explicit TFakeBoxes(TLog& log) : Log_(&log) {}
  void ShowMessage(const std::string& text) override {
    Messages.push_back(text);
    if (Log_) Log_->push_back("message " + text);
  }
  void ShowError(const std::string& text) override {
    Errors.push_back(text);
    if (Log_) Log_->push_back("error " + text);
  }
  std::vector<std::string> Messages, Errors;

 private:
  TLog* Log_ = nullptr;
};

}  // namespace pulsimo::testing
