// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "midi/short_message.h"

namespace pulsimo::testing {

// What the fakes did, a line each, in the order it happened: several fakes
// writing to one log let a test read a whole sequence.
using TLog = std::vector<std::string>;

inline std::string Hex(TShortMessage word) {
  char text[16];
  std::snprintf(text, sizeof text, "%04X", static_cast<unsigned>(word));
  return text;
}

}  // namespace pulsimo::testing
