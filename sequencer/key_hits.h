// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <atomic>
#include <bitset>

#include "core/drum_pattern.h"
#include "input/key_player.h"

namespace pulsimo {

// A key sounded in the cycle that received it: its press as the key's burst
// (kit, parameters, volume, note at the key's velocity) from the pattern's
// snapshot for keys, as the window would send it, and its release as the
// note-off. Only while active, which the program keeps true only where that
// is the whole truth: the device is a port of the reading thread's own
// server or the built-in synth rendering in its cycle, every hit's values
// go whole (a module told only what changed
// would hear this burst unknown to the sender), and no key is to choose an
// instrument first. A key pressed here is released here, active or not.
//
// Threads: SetActive on the user-interface thread; Play on the reading
// thread, which alone owns Sounding_ and reads the pattern's keys' snapshot.
class TKeyHits : public IKeyPlayer {
 public:
  explicit TKeyHits(const TDrumPattern& pattern) : Pattern_(pattern) {}

  void SetActive(bool on) { Active_.store(on, std::memory_order_release); }
  bool Active() const { return Active_.load(std::memory_order_acquire); }
  // out must hold the longest burst (MaxHitMessageCount messages) for a press to be played.
  int Play(const TKeyEvent& key, std::span<TShortMessage> out) override;

 private:
  const TDrumPattern& Pattern_;
  std::atomic<bool> Active_{false};
  std::bitset<128> Sounding_;  // notes pressed here, their release still to come
};

}  // namespace pulsimo
