// SPDX-License-Identifier: GPL-3.0-or-later
#include "input/key_input.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <chrono>
#include <thread>

namespace pulsimo {

// Carries keys from the reading thread to the window through a ring, with an eventfd as the
// wake-up. Receive lets the player sound a key first, then queues it marked as heard or not; Take
// clears the wake-up and drains the ring.
TKeyInput::TKeyInput() : Fd_(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {}

TKeyInput::~TKeyInput() {
  if (Fd_ >= 0) close(Fd_);
}

int TKeyInput::Receive(std::span<const std::uint8_t> message, std::span<TShortMessage> sound) {
  if (!message.empty() && message[0] == 0xF0) {
    Exclusive_.Receive(message);
    return 0;
  }
  std::optional<TKeyEvent> key = KeyEventOf(message);
  if (!key || (!Enabled() && (key->On || !Down_[key->Note]))) return 0;
  int words = 0;
  if (!sound.empty()) {
    InPlayer_.fetch_add(1, std::memory_order_seq_cst);
    if (IKeyPlayer* player = Player_.load(std::memory_order_seq_cst)) words = player->Play(*key, sound);
    InPlayer_.fetch_sub(1, std::memory_order_release);
  }
  key->Heard = words > 0;
  if (!Ring_.TryWrite(&*key, sizeof *key)) {
    // Heard all the same; only the window does not learn of it.
    Dropped_.fetch_add(1, std::memory_order_relaxed);
    return words;
  }
  // Changed only once the key is in the ring, so while switched off a release passes only if the
  // window was handed its press.
  Down_[key->Note] = key->On;
  // A counter that is full already wakes the reader all the same.
  if (Fd_ >= 0) {
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = write(Fd_, &one, sizeof one);
  }
  return words;
}

void TKeyInput::SetPlayer(IKeyPlayer* player) {
  Player_.store(player, std::memory_order_seq_cst);
  if (player) return;
  while (InPlayer_.load(std::memory_order_acquire) != 0) std::this_thread::sleep_for(std::chrono::microseconds(100));
}

void TKeyInput::Take(const std::function<void(const TKeyEvent&)>& each) {
  // Cleared before the ring is drained: a key queued meanwhile makes the descriptor readable
  // again, while clearing it last could wipe out the wake-up of a key not yet taken.
  if (Fd_ >= 0) {
    std::uint64_t count = 0;
    [[maybe_unused]] const ssize_t read = ::read(Fd_, &count, sizeof count);
  }
  TKeyEvent key;
  while (Ring_.Peek(&key, sizeof key)) {
    Ring_.Skip(sizeof key);
    each(key);
  }
}

}  // namespace pulsimo
