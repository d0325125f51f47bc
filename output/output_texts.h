// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

#include "core/translation.h"
#include "output/output_service.h"

namespace pulsimo {

// What the outputs tell the user, in the user's language.
inline const char* CannotOpenDeviceText() { return _("Cannot open the MIDI device"); }
// An output that went away (its server or its port).
inline const char* DeviceLostText() { return _("The connection to the MIDI device was lost"); }
// "Output: messages lost N, late L, overruns X".
std::string OutputTroubleText(const TOutputHealth& health);
// CannotOpenDeviceText(), then on a line of its own the device tried and
// why it could not be opened (the system's reason, or that it gave none).
std::string CannotOpenNamedDeviceText(const std::string& device, const TOpenResult& result);

}  // namespace pulsimo
