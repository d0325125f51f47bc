// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <cstring>
#include <span>

#include "core/spsc_byte_ring.h"

namespace pulsimo {

// Timed messages on their way from the thread that sends them to the thread
// that plays them (JACK's process callback, the synth's render): each record
// is a stamp, whose clock and unit are the owner's, and a message's bytes.
// Neither side blocks or allocates; a message that does not fit is refused
// whole.
//
// Threads: TryPush on the producer's thread only; Next, Bytes and Pop on the
// consumer's thread only (the byte ring's rule).
class TTimedMessageRing {
 public:
  struct THead {
    std::int64_t Stamp = 0;
    std::uint32_t Size = 0;
  };

  explicit TTimedMessageRing(std::size_t bytes) : Ring_(bytes) {}

  // False, writing nothing, when the message does not fit.
  bool TryPush(std::int64_t stamp, std::span<const std::uint8_t> bytes) {
    std::uint8_t header[HeaderSize];
    const THead head{stamp, static_cast<std::uint32_t>(bytes.size())};
    std::memcpy(header, &head.Stamp, sizeof head.Stamp);
    std::memcpy(header + sizeof head.Stamp, &head.Size, sizeof head.Size);
    return Ring_.TryWrite(header, HeaderSize, bytes.data(), bytes.size());
  }

  // The oldest message's stamp and size, left in place; false when there is none.
  bool Next(THead& head) const {
    std::uint8_t header[HeaderSize];
    if (!Ring_.Peek(header, HeaderSize)) return false;
    std::memcpy(&head.Stamp, header, sizeof head.Stamp);
    std::memcpy(&head.Size, header + sizeof head.Stamp, sizeof head.Size);
    return true;
  }
  // The oldest message's bytes into out, which holds head.Size.
  void Bytes(const THead& head, std::uint8_t* out) const { Ring_.Peek(out, head.Size, HeaderSize); }
  void Pop(const THead& head) { Ring_.Skip(HeaderSize + head.Size); }

 private:
  static constexpr std::size_t HeaderSize = sizeof(std::int64_t) + sizeof(std::uint32_t);
  TSpscByteRing Ring_;
};

}  // namespace pulsimo
