// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <ostream>
#include <string>

#include "render/render_writer.h"

namespace pulsimo {

// A Standard MIDI File, format 0, one track, of an export's musical layout,
// written as the messages come; the stream must be seekable, for Finish fills
// in the track's length. 480 ticks a quarter note; the file's tempo is
// 60,000,000/tempo µs a beat and its time signature 4/4, so a step is a
// sixteenth note of 120 ticks and every message at a step's moment lands on
// that grid exactly. Where a beat is too long for the tempo field (below 4
// beats a minute) the beat is a half or a whole note instead (4/2, 4/1). The
// track is named "Pulsimo". A system-exclusive message becomes an F0 event; a
// gap too long for one delta time is bridged by empty text events.
class TMidiFileWriter : public IRenderWriter {
 public:
  TMidiFileWriter(std::ostream& out, std::int32_t tempo);
  void Send(TMessageTime at, std::span<const std::uint8_t> bytes) override;
  void Finish() override;

  static constexpr std::uint16_t TicksPerQuarter = 480;
  std::uint32_t StepTicks() const { return StepTicks_; }

 private:
  void Delta(std::int64_t tick);
  void VariableLength(std::uint32_t value);
  void Flush();

  static constexpr std::size_t FlushBytes = 1 << 16;
  static constexpr std::streamoff TrackLengthOffset = 18;

  std::uint64_t TickOf(TMessageTime at) const;

  std::ostream& Out;
  std::int32_t Tempo_;
  std::uint32_t StepTicks_;
  std::string Track_;             // not written yet
  std::uint64_t TrackBytes_ = 0;  // written
  std::int64_t Time_ = 0;         // in ticks
};

}  // namespace pulsimo
