// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace pulsimo {

// A MIDI short message as one word: status in bits 0-7, first data byte in
// bits 8-15, second in bits 16-23.
using TShortMessage = std::uint32_t;

// Data bytes are limited to 0..127, so a value from a hand-edited file can
// never put a status bit into a data byte.
constexpr std::uint8_t DataByte(std::int64_t value) {
  return static_cast<std::uint8_t>(std::clamp<std::int64_t>(value, 0, 127));
}

constexpr TShortMessage ShortMessage(std::uint8_t status, std::int64_t data1, std::int64_t data2 = 0) {
  return status + DataByte(data1) * 256U + DataByte(data2) * 65536U;
}

constexpr std::uint8_t StatusOf(TShortMessage m) { return m & 0xFF; }
constexpr std::uint8_t Data1Of(TShortMessage m) { return (m >> 8) & 0xFF; }
constexpr std::uint8_t Data2Of(TShortMessage m) { return (m >> 16) & 0xFF; }

// How many bytes a short message occupies on the wire (1 to 3).
constexpr int ShortMessageLength(TShortMessage m) {
  const std::uint8_t status = StatusOf(m);
  if (status >= 0xF8 || status == 0xF6) return 1;
  switch (status & 0xF0) {
    case 0xC0:
    case 0xD0: return 2;
    default: return status == 0xF1 || status == 0xF3 ? 2 : 3;
  }
}

// A short message's bytes as on the wire.
struct TShortBytes {
  std::array<std::uint8_t, 3> Bytes{};
  std::size_t Size = 0;
  std::span<const std::uint8_t> Span() const& { return {Bytes.data(), Size}; }
  std::span<const std::uint8_t> Span() const&& = delete;  // a temporary's would dangle
};
constexpr TShortBytes BytesOf(TShortMessage m) {
  return {{StatusOf(m), Data1Of(m), Data2Of(m)}, static_cast<std::size_t>(ShortMessageLength(m))};
}

}  // namespace pulsimo
