/*
 * Writes each message as one text line, the time and then two hex digits a byte, such as "250 99
 * 26".
 */
#include "tools/text_writer.h"

#include <string>

namespace pulsimo {

void TTextWriter::Message(std::int64_t timeMs, std::span<const std::uint8_t> bytes) {
  static constexpr char Hex[] = "0123456789ABCDEF";
  std::string line = std::to_string(timeMs);
  for (std::uint8_t b : bytes) {
    line += ' ';
    line += Hex[b >> 4];
    line += Hex[b & 0xF];
  }
  line += '\n';
  Out << line;
}

}  // namespace pulsimo
