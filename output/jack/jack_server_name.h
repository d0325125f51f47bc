// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <optional>
#include <string>

namespace pulsimo {

// The longest JACK_DEFAULT_SERVER libjack takes: it copies the name into
// fixed buffers on its stack, and a longer one overruns them.
inline constexpr std::size_t MaxJackServerNameLength = 255;

// Why JACK must not be called in this process: JACK_DEFAULT_SERVER is longer
// than libjack takes. Then JACK counts as not running. None when JACK may be
// called. Reads the environment, which main sets before any thread starts.
std::optional<std::string> JackServerNameProblem();

}  // namespace pulsimo
