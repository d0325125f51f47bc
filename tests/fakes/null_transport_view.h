// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

#include "sequencer/transport.h"

namespace pulsimo::testing {

// A transport view that shows nothing: for tests that do not look at the window.
class TNullTransportView : public ITransportView {
 public:
  void SetDeviceChoiceEnabled(bool) override {}
  void SetPlayEnabled(bool) override {}
  void SetStepIntervalText(const std::string&) override {}
};

}  // namespace pulsimo::testing
