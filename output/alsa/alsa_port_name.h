// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <string_view>

namespace pulsimo {

// RtMidi names an ALSA sequencer port "client name:port name C:P", where C
// and P are the client and port numbers the system hands out afresh at every
// start. The device list shows the name without them, so a remembered choice
// still matches in the next run.
std::string StableAlsaPortName(std::string_view rtMidiName);

}  // namespace pulsimo
