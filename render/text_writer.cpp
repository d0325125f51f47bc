// SPDX-License-Identifier: GPL-3.0-or-later
#include "render/text_writer.h"

#include <string>

namespace pulsimo {

void TTextWriter::Message(const TRecordedMessage& message) {
  static constexpr char Hex[] = "0123456789ABCDEF";
  std::string line = std::to_string(message.TimeMs);
  for (std::uint8_t b : message.Bytes) {
    line += ' ';
    line += Hex[b >> 4];
    line += Hex[b & 0xF];
  }
  line += '\n';
  Out << line;
}

}  // namespace pulsimo
