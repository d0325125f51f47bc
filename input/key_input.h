// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <atomic>
#include <bitset>
#include <cstdint>
#include <functional>
#include <span>

#include "core/spsc_byte_ring.h"
#include "input/exclusive_input.h"
#include "input/key_event.h"
#include "input/key_player.h"

namespace pulsimo {

// The keys one MIDI input port receives, handed from the thread that reads
// the port (JACK's process callback, the ALSA reader's thread) to the
// user-interface thread. Receive never blocks and never allocates: what is
// no key is left out at once, and a key that finds the queue full is dropped
// and counted. Each key queued makes WakeFd readable, for the window's event
// loop to wait on. Switched off, keys are left out, but a key pressed before
// still hands over its release, so no note waits for a release that never comes.
//
// Threads: Receive on the one reading thread, which alone owns Down_; Take,
// WakeFd, SetPlayer and the counts on the user-interface thread; SetEnabled on any.
// Ring_ is lock-free between the two.
class TKeyInput {
 public:
  TKeyInput();
  ~TKeyInput();
  TKeyInput(const TKeyInput&) = delete;
  TKeyInput& operator=(const TKeyInput&) = delete;

  // A key; or an exclusive message, for Exclusive(). With room in sound and
  // a player set, the player may sound the key here: the messages it wrote
  // in sound are counted in the return, and the key is handed over as heard.
  int Receive(std::span<const std::uint8_t> message, std::span<TShortMessage> sound = {});
  // Who sounds the keys where they are received; none: the window does.
  // Clearing it returns once no Receive is inside the old one. User-interface thread.
  void SetPlayer(IKeyPlayer* player);
  // Messages of a cycle left unread (more than a cycle may take).
  void CountUnread(std::uint64_t count) { Dropped_.fetch_add(count, std::memory_order_relaxed); }
  // Every key queued, in order; WakeFd is not readable afterwards until the next.
  void Take(const std::function<void(const TKeyEvent&)>& each);
  int WakeFd() const { return Fd_; }

  // Off: everything received is left out.
  void SetEnabled(bool on) { Enabled_.store(on, std::memory_order_relaxed); }
  bool Enabled() const { return Enabled_.load(std::memory_order_relaxed); }
  std::uint64_t Dropped() const { return Dropped_.load(std::memory_order_relaxed); }
  // The exclusive messages the port receives while awaited (a module's answers).
  TExclusiveInput& Exclusive() { return Exclusive_; }

  static constexpr std::size_t Capacity = 1024;  // keys waiting at once

 private:
  TSpscByteRing Ring_{Capacity * sizeof(TKeyEvent)};
  int Fd_ = -1;
  std::atomic<bool> Enabled_{true};
  std::atomic<std::uint64_t> Dropped_{0};
  std::atomic<IKeyPlayer*> Player_{nullptr};
  std::atomic<int> InPlayer_{0};  // Receives inside the player
  std::bitset<128> Down_;         // notes whose press was handed over and whose release was not
  TExclusiveInput Exclusive_;
};

}  // namespace pulsimo
