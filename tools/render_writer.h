#pragma once

#include <cstdint>
#include <span>

namespace pulsimo {

// Where a rendered session goes, message by message, in the order sent.
class IRenderWriter {
 public:
  virtual ~IRenderWriter() = default;
  // timeMs: whole milliseconds since Play; never less than the time before.
  virtual void Message(std::int64_t timeMs, std::span<const std::uint8_t> bytes) = 0;
  // After the last message.
  virtual void Finish() = 0;
};

}  // namespace pulsimo
