// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

namespace pulsimo {

// The system's reason for an errno value, in the program's words for the
// failures a file meets; others in the system's own.
std::string SystemReasonText(int error);

}  // namespace pulsimo
