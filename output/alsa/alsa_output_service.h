// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <memory>

#include "output/output_service.h"

namespace pulsimo {

// The ALSA sequencer's ports that accept output, through RtMidi. Devices are
// named "client name:port name". The program's own port, "Pulsimo:out" (a
// virtual port), carries every send whichever device is chosen, so it can be
// connected by hand. Where there is no ALSA sequencer the service
// has no devices, prints nothing and costs no time.
//
// Device IDs refer to the listing of the latest DeviceCount(); an open finds
// the same port again even when others came or went in between.
std::unique_ptr<IMidiOutputService> MakeAlsaOutputService();

}  // namespace pulsimo
