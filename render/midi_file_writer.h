// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <ostream>
#include <string>

#include "render/render_writer.h"

namespace pulsimo {

// A Standard MIDI File, format 0, one track, written as the messages come; the
// stream must be seekable, for Finish fills in the track's length. One tick is a
// millisecond. Where the file's limits allow it, a quarter note is four steps
// (division 4 × the step interval, tempo to match), so that a sequencer shows
// the pattern's bars; otherwise a quarter note is 500 ticks at 120 beats per
// minute. A system-exclusive message becomes an F0 event; a gap too long for
// one delta time is bridged by empty text events.
class TMidiFileWriter : public IRenderWriter {
 public:
  TMidiFileWriter(std::ostream& out, std::uint32_t stepIntervalMs);
  void Send(TMessageTime at, std::span<const std::uint8_t> bytes) override;
  void Finish() override;

  std::uint16_t Division() const { return Division_; }

 private:
  void Delta(std::int64_t timeMs);
  void VariableLength(std::uint32_t value);
  void Flush();

  static constexpr std::size_t FlushBytes = 1 << 16;
  static constexpr std::streamoff TrackLengthOffset = 18;

  std::ostream& Out;
  std::uint16_t Division_;
  std::string Track_;             // not written yet
  std::uint64_t TrackBytes_ = 0;  // written
  std::int64_t Time_ = 0;
};

}  // namespace pulsimo
