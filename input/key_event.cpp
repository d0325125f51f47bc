// SPDX-License-Identifier: GPL-3.0-or-later
#include "input/key_event.h"

namespace pulsimo {

std::optional<TKeyEvent> KeyEventOf(std::span<const std::uint8_t> message) {
  // A whole note message is exactly three bytes: a status, then two data bytes.
  if (message.size() != 3 || (message[1] | message[2]) & 0x80) return std::nullopt;
  const std::uint8_t kind = message[0] & 0xF0;
  if (kind == 0x90 && message[2] != 0) return TKeyEvent{message[1], message[2], true};
  if (kind == 0x90 || kind == 0x80) return TKeyEvent{message[1], 0, false};
  return std::nullopt;
}

}  // namespace pulsimo
