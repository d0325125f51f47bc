// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <cstddef>

#include "midi/short_message.h"

namespace pulsimo {

// What IMidiOutputService::Reset sends by default, where the system has no
// reset of its own: on each of the 16 channels All Sound Off (control 120),
// All Notes Off (123) and sustain off (64 = 0).
inline constexpr std::size_t ResetMessageCount = 16 * 3;

constexpr std::array<TShortMessage, ResetMessageCount> MakeResetMessages() {
  std::array<TShortMessage, ResetMessageCount> words{};
  std::size_t i = 0;
  for (std::uint8_t channel = 0; channel < 16; ++channel) {
    const auto status = static_cast<std::uint8_t>(0xB0 | channel);
    words[i++] = ShortMessage(status, 120, 0);
    words[i++] = ShortMessage(status, 123, 0);
    words[i++] = ShortMessage(status, 64, 0);
  }
  return words;
}

inline constexpr std::array<TShortMessage, ResetMessageCount> ResetMessages = MakeResetMessages();

}  // namespace pulsimo
