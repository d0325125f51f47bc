// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "output/midi_output.h"

namespace pulsimo {

struct TRecordedMessage {
  TMessageTime At;                  // the moment it was meant for
  std::int64_t TimeMs = 0;          // At in whole milliseconds since Play (the virtual clock's epoch)
  std::vector<std::uint8_t> Bytes;  // as on the wire
  bool IsShort = true;
  TShortMessage Word = 0;  // short messages only

  static TRecordedMessage Of(TMessageTime at, std::span<const std::uint8_t> bytes) {
    const bool isShort = !bytes.empty() && bytes[0] != 0xF0;
    return {at, MillisecondsSincePlay(at), {bytes.begin(), bytes.end()}, isShort, isShort ? ShortWordOf(bytes) : 0};
  }
};

// An output that keeps every message with its moment, for the tools, the
// offline renderer and the tests. Not for the real-time path: it allocates.
class TRecordingOutput : public IMidiOutput {
 public:
  void Send(TMessageTime at, std::span<const std::uint8_t> bytes) override {
    Messages.push_back(TRecordedMessage::Of(at, bytes));
  }

  std::vector<TShortMessage> ShortWords() const {
    std::vector<TShortMessage> words;
    for (const auto& m : Messages)
      if (m.IsShort) words.push_back(m.Word);
    return words;
  }

  std::vector<TRecordedMessage> Messages;
};

}  // namespace pulsimo
