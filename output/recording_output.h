// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "midi/midi_sink.h"

namespace pulsimo {

struct TRecordedMessage {
  std::int64_t TimeMs = 0;          // the recorder's clock when it was sent
  std::vector<std::uint8_t> Bytes;  // as on the wire
  bool IsShort = true;
  TShortMessage Word = 0;           // short messages only
};

// A sink that keeps every message, stamped with a clock its owner sets.
// Not for the real-time path: it allocates.
class TRecordingSink : public IMidiSink {
 public:
  void SendShort(TShortMessage word) override {
    std::vector<std::uint8_t> bytes = {StatusOf(word), Data1Of(word), Data2Of(word)};
    bytes.resize(ShortMessageLength(word));
    Messages.push_back({Now, std::move(bytes), true, word});
  }
  void SendLong(std::span<const std::uint8_t> bytes) override {
    Messages.push_back({Now, {bytes.begin(), bytes.end()}, false, 0});
  }

  std::vector<TShortMessage> ShortWords() const {
    std::vector<TShortMessage> words;
    for (const auto& m : Messages)
      if (m.IsShort) words.push_back(m.Word);
    return words;
  }

  std::vector<TRecordedMessage> Messages;
  std::int64_t Now = 0;
};

}  // namespace pulsimo
