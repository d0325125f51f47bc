// SPDX-License-Identifier: GPL-3.0-or-later
#include "input/exclusive_input.h"

#include <algorithm>

namespace pulsimo {

// Queues each awaited exclusive message as one record of fixed size, so Take reads whole records.
// Size keeps the received length though only the first 32 bytes are copied: a message of 40 bytes
// arrives with Size 40.
void TExclusiveInput::Receive(std::span<const std::uint8_t> message) {
  if (message.empty() || message[0] != 0xF0 || !Awaited_.load(std::memory_order_relaxed)) return;
  TMessage kept;
  kept.Size = static_cast<std::uint32_t>(std::min<std::size_t>(message.size(), UINT32_MAX));
  std::copy_n(message.begin(), std::min(message.size(), kept.Bytes.size()), kept.Bytes.begin());
  if (!Ring_.TryWrite(&kept, sizeof kept)) Dropped_.fetch_add(1, std::memory_order_relaxed);
}

bool TExclusiveInput::Take(TMessage& message) {
  if (!Ring_.Peek(&message, sizeof message)) return false;
  Ring_.Skip(sizeof message);
  return true;
}

}  // namespace pulsimo
