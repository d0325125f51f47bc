// SPDX-License-Identifier: GPL-3.0-or-later
#include "render/text_writer.h"

#include <string>

namespace pulsimo {

// Builds the whole line first and hands it to the stream in one piece. The bytes 99 24 7F at 1.5 s
// come out as "1500 99 24 7F".
void TTextWriter::Send(TMessageTime at, std::span<const std::uint8_t> bytes) {
  static constexpr char Hex[] = "0123456789ABCDEF";
  // The moment to the nearest millisecond.
  const auto ms = std::chrono::round<std::chrono::milliseconds>(at.time_since_epoch());
  std::string line = std::to_string(ms.count());
  for (std::uint8_t b : bytes) {
    line += ' ';
    line += Hex[b >> 4];
    line += Hex[b & 0xF];
  }
  line += '\n';
  Out << line;
}

}  // namespace pulsimo
