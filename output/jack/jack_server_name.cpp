// SPDX-License-Identifier: GPL-3.0-or-later
#include "output/jack/jack_server_name.h"

#include <cstdlib>
#include <cstring>

#include "core/translation.h"

namespace pulsimo {

// A name of exactly 255 bytes still passes and an unset variable is no problem; from 256 bytes on,
// the caller gets the translated reason.
std::optional<std::string> JackServerNameProblem() {
  const char* name = std::getenv("JACK_DEFAULT_SERVER");
  if (!name || std::strlen(name) <= MaxJackServerNameLength) return std::nullopt;
  return Format(_("JACK_DEFAULT_SERVER is longer than JACK takes (%1 characters); JACK is not used"),
                {std::to_string(MaxJackServerNameLength)});
}

}  // namespace pulsimo
