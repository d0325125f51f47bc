// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <chrono>
#include <cstdint>
#include <span>

#include "midi/short_message.h"

namespace pulsimo {

// The clock a message's moment is told on. Live it is the steady clock: a
// tick's grid point, or the moment a message is made outside a tick. Offline
// the same type counts a virtual clock whose epoch is the moment of Play.
using TMessageClock = std::chrono::steady_clock;
using TMessageTime = TMessageClock::time_point;

// Where every message of the program goes: the output port, each back end,
// the synth, the offline renderer, the writers and the recorders. A message
// carries the moment it is meant for, so an output that can schedule (JACK,
// the synth) places it there however late the send runs, and one that
// cannot (ALSA) sends it at once.
//
// Threads: Send may run on the step clock's thread; there an implementation
// must neither block nor allocate.
class IMidiOutput {
 public:
  virtual ~IMidiOutput() = default;
  // One whole message as on the wire (a short message or a system-exclusive one).
  virtual void Send(TMessageTime at, std::span<const std::uint8_t> bytes) = 0;

  // A message that could go out only more than limit after its moment (the
  // audio server stalled) is dropped and counted rather than sent in a burst
  // with the ones after it; zero: every message goes, however late. Any
  // thread; outputs that send at once have nothing to drop.
  virtual void DropLaterThan(std::chrono::nanoseconds limit) { (void)limit; }

  // How long before its moment a message is best handed over: an output
  // that places each message on its moment and adds no delay of its own
  // (JACK while one of its ports is the device) needs it a period and a
  // margin early. Zero for outputs that send at once or add a delay. Any thread.
  virtual std::chrono::nanoseconds Lead() const { return std::chrono::nanoseconds::zero(); }

  // A short message word, as its bytes.
  void SendShort(TMessageTime at, TShortMessage word) {
    const TShortBytes bytes = BytesOf(word);
    Send(at, bytes.Span());
  }
};

// The word of a short message's bytes; 0 for a system-exclusive message or none.
constexpr TShortMessage ShortWordOf(std::span<const std::uint8_t> bytes) {
  if (bytes.empty() || bytes[0] == 0xF0) return 0;
  TShortMessage word = bytes[0];
  if (bytes.size() > 1) word |= static_cast<TShortMessage>(bytes[1]) << 8;
  if (bytes.size() > 2) word |= static_cast<TShortMessage>(bytes[2]) << 16;
  return word;
}

// Whole milliseconds from the virtual clock's epoch (Play) to at.
constexpr std::int64_t MillisecondsSincePlay(TMessageTime at) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(at.time_since_epoch()).count();
}

// The virtual clock's moment ms milliseconds after Play.
constexpr TMessageTime AfterPlay(std::int64_t ms) { return TMessageTime(std::chrono::milliseconds(ms)); }

}  // namespace pulsimo
