// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <span>

#include "core/spsc_byte_ring.h"

namespace pulsimo {

// The system exclusive messages one MIDI input port receives while they are
// awaited (a module's answers to the program's requests), handed from the
// thread that reads the port to the user-interface thread. Receive never
// blocks and never allocates; what comes while none is awaited is left out,
// and a message that finds the queue full is dropped and counted.
//
// Threads: Receive on the one reading thread; Take and the count on the
// user-interface thread; SetAwaited on any. Ring_ is lock-free between the two.
class TExclusiveInput {
 public:
  // A message as received: Size may pass what Bytes holds, its rest then left out.
  struct TMessage {
    std::uint32_t Size = 0;
    std::array<std::uint8_t, 32> Bytes{};
    std::span<const std::uint8_t> Kept() const { return {Bytes.data(), std::min<std::size_t>(Size, Bytes.size())}; }
  };

  void Receive(std::span<const std::uint8_t> message);
  // The next message received; false when none waits.
  bool Take(TMessage& message);
  void SetAwaited(bool on) { Awaited_.store(on, std::memory_order_relaxed); }
  std::uint64_t Dropped() const { return Dropped_.load(std::memory_order_relaxed); }

  static constexpr std::size_t Capacity = 256;  // messages waiting at once

 private:
  TSpscByteRing Ring_{Capacity * sizeof(TMessage)};
  std::atomic<bool> Awaited_{false};
  std::atomic<std::uint64_t> Dropped_{0};
};

}  // namespace pulsimo
