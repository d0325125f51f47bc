// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <span>

#include "input/key_event.h"
#include "midi/short_message.h"

namespace pulsimo {

// What sounds a key in the cycle it is received in, on the thread that reads
// the port (JACK's process callback): the messages to write there and then.
//
// Threads: Play on the one reading thread; it never blocks or allocates.
class IKeyPlayer {
 public:
  virtual ~IKeyPlayer() = default;
  // The messages that sound the key now, in out; 0: it is not played here,
  // and goes its way through the window.
  virtual int Play(const TKeyEvent& key, std::span<TShortMessage> out) = 0;
};

}  // namespace pulsimo
