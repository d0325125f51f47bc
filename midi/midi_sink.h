// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <span>

#include "midi/short_message.h"

namespace pulsimo {

// Where messages go: the output port, or a recorder in tests and tools.
// SendShort may be called from the step tick's thread; implementations must
// neither block nor allocate there.
class IMidiSink {
 public:
  virtual ~IMidiSink() = default;
  virtual void SendShort(TShortMessage word) = 0;
  virtual void SendLong(std::span<const std::uint8_t> bytes) = 0;
};

}  // namespace pulsimo
