// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "output/midi_output.h"
#include "sequencer/later_calls.h"

namespace pulsimo {

// Sends a series of messages a gap apart, from the event loop, so a module
// that needs time between exclusive messages takes every one; the window
// goes on meanwhile.
//
// Threads: the user-interface thread only, and only while no tick sends
// (Finish before the step clock starts).
class TSpacedSender {
 public:
  TSpacedSender(IMidiOutput& output, ILaterCalls& later) : Output_(output), Later_(later) {}
  ~TSpacedSender() { Later_.CancelAll(); }
  TSpacedSender(const TSpacedSender&) = delete;
  TSpacedSender& operator=(const TSpacedSender&) = delete;

  // The first message now, each next one gap later; what an earlier series
  // had left goes first, at once.
  void Send(std::vector<std::vector<std::uint8_t>> messages, std::chrono::nanoseconds gap);
  // The rest at once (Play, a device switch).
  void Finish();
  // The rest, each still its gap after the one before, waiting through wait
  // (the end: the module takes every message before the port closes).
  void FinishSpaced(const std::function<void(std::chrono::nanoseconds)>& wait);
  bool Sending() const { return Next_ < Messages_.size(); }

 private:
  void SendNext();

  IMidiOutput& Output_;
  ILaterCalls& Later_;
  // User-interface thread.
  std::vector<std::vector<std::uint8_t>> Messages_;
  std::size_t Next_ = 0;
  std::chrono::nanoseconds Gap_{};
};

}  // namespace pulsimo
