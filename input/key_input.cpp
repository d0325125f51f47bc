// SPDX-License-Identifier: GPL-3.0-or-later
#include "input/key_input.h"

#include <sys/eventfd.h>
#include <unistd.h>

namespace pulsimo {

TKeyInput::TKeyInput() : Fd_(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {}

TKeyInput::~TKeyInput() {
  if (Fd_ >= 0) close(Fd_);
}

void TKeyInput::Receive(std::span<const std::uint8_t> message) {
  if (!message.empty() && message[0] == 0xF0) {
    Exclusive_.Receive(message);
    return;
  }
  const std::optional<TKeyEvent> key = KeyEventOf(message);
  if (!key || (!Enabled() && (key->On || !Down_[key->Note]))) return;
  if (!Ring_.TryWrite(&*key, sizeof *key)) {
    Dropped_.fetch_add(1, std::memory_order_relaxed);
    return;
  }
  Down_[key->Note] = key->On;
  // A counter that is full already wakes the reader all the same.
  if (Fd_ >= 0) {
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = write(Fd_, &one, sizeof one);
  }
}

void TKeyInput::Take(const std::function<void(const TKeyEvent&)>& each) {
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
