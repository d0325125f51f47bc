// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "input/key_input.h"

namespace pulsimo {

// One back end's MIDI input port "Pulsimo:in": the keys it hands over, and
// what can be connected to it.
//
// Threads: Sources and Connect on the user-interface thread.
struct TKeyPort {
  std::string System;  // "JACK", "ALSA": what a remembered source is told by
  TKeyInput* Keys = nullptr;
  std::function<std::vector<std::string>()> Sources;
  std::function<bool(const std::string& source)> Connect;
};

}  // namespace pulsimo
