// SPDX-License-Identifier: GPL-3.0-or-later
#include "render/midi_file_writer.h"

#include <algorithm>
#include <stdexcept>
#include <string_view>

namespace pulsimo {

namespace {

constexpr std::uint32_t MaxDelta = 0x0FFFFFFF;  // what four bytes of variable length hold
constexpr std::uint32_t MaxTempo = 0xFFFFFF;    // microseconds per quarter note, three bytes

// The shift picks bytes from the most significant down, so 480 in two bytes goes out as 01 E0.
// Bits above the requested width are dropped without an error.
void PutBigEndian(std::string& out, std::uint32_t value, int bytes) {
  for (int i = bytes - 1; i >= 0; --i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

// The beat's note value: 4 (a quarter), or 2 or 1 where a quarter note of the
// tempo would be too long for the tempo field.
int BeatNote(std::int32_t tempo) {
  for (int note : {4, 2}) {
    // At tempo 3 a quarter-note beat would last 20,000,000 µs, over MaxTempo, while a half-note
    // beat makes the quarter 10,000,000 µs, so 2 is returned. Only tempo 1 falls through to a
    // whole note.
    const std::uint64_t quarterUs =
        60'000'000ULL * static_cast<std::uint64_t>(note) / 4 / static_cast<std::uint64_t>(tempo);
    if (quarterUs <= MaxTempo) return note;
  }
  return 1;
}

}  // namespace

TMidiFileWriter::TMidiFileWriter(std::ostream& out, std::int32_t tempo)
    : Out(out), Tempo_(std::max<std::int32_t>(1, tempo)) {
  const int beatNote = BeatNote(Tempo_);
  // A step is a quarter of a beat, so it takes more ticks when the beat is a longer note.
  StepTicks_ = TicksPerQuarter * 4U / static_cast<std::uint32_t>(beatNote) / 4U;
  // The track's length is filled in by Finish.
  std::string header = "MThd";
  PutBigEndian(header, 6, 4);
  PutBigEndian(header, 0, 2);  // format 0
  PutBigEndian(header, 1, 2);  // one track
  PutBigEndian(header, TicksPerQuarter, 2);
  header += "MTrk";
  PutBigEndian(header, 0, 4);
  Out << header;
  constexpr std::string_view Name = "Pulsimo";
  // The explicit lengths keep the zero bytes, at which a plain literal would end. Each leading
  // zero is the event's delta time.
  Track_ += std::string("\x00\xFF\x03", 3) + static_cast<char>(Name.size()) + std::string(Name);
  // Adding half the tempo before dividing rounds to the nearest microsecond.
  const std::uint64_t quarterUs =
      (60'000'000ULL * static_cast<std::uint64_t>(beatNote) / 4 + static_cast<std::uint64_t>(Tempo_) / 2) /
      static_cast<std::uint64_t>(Tempo_);
  Track_ += std::string("\x00\xFF\x51\x03", 4);
  PutBigEndian(Track_, static_cast<std::uint32_t>(std::min<std::uint64_t>(quarterUs, MaxTempo)), 3);
  const char log2Beat = beatNote == 4 ? 2 : beatNote == 2 ? 1 : 0;
  Track_ += std::string("\x00\xFF\x58\x04\x04", 5) + log2Beat + std::string("\x18\x08", 2);  // 4 beats a bar
}

// Converts from the absolute time, rounding half up, so rounding errors don't add up from message
// to message. The 128-bit product keeps long sessions from overflowing, and times before zero
// count as zero.
std::uint64_t TMidiFileWriter::TickOf(TMessageTime at) const {
  // A step of 15/tempo s is StepTicks_ ticks.
  const __int128 ns = std::max<std::int64_t>(0, at.time_since_epoch().count());
  const __int128 ticks = (ns * Tempo_ * StepTicks_ + 7'500'000'000) / 15'000'000'000;
  return static_cast<std::uint64_t>(ticks);
}

// Groups of seven bits are gathered lowest first and written highest first, with the top bit set
// on all but the last: 200 becomes 81 48. The value must not exceed MaxDelta, or the four-byte
// buffer overruns.
void TMidiFileWriter::VariableLength(std::uint32_t value) {
  char bytes[4];
  int n = 0;
  do {
    bytes[n++] = static_cast<char>(value & 0x7F);
    value >>= 7;
  } while (value != 0);
  while (n > 1) Track_ += static_cast<char>(bytes[--n] | 0x80);
  Track_ += bytes[0];
}

void TMidiFileWriter::Delta(std::int64_t tick) {
  if (tick < Time_) throw std::logic_error("messages out of time order");
  std::int64_t gap = tick - Time_;
  // An empty text event carries each full-length part of a gap too long for one delta.
  while (gap > MaxDelta) {
    VariableLength(MaxDelta);
    Track_ += std::string("\xFF\x01\x00", 3);
    gap -= MaxDelta;
  }
  VariableLength(static_cast<std::uint32_t>(gap));
  Time_ = tick;
}

void TMidiFileWriter::Send(TMessageTime at, std::span<const std::uint8_t> bytes) {
  if (bytes.empty()) return;
  Delta(static_cast<std::int64_t>(TickOf(at)));
  if (bytes[0] == 0xF0) {
    Track_ += static_cast<char>(0xF0);
    // The length leaves out the F0, already written as the event's type.
    VariableLength(static_cast<std::uint32_t>(bytes.size() - 1));
    bytes = bytes.subspan(1);
  } else if (bytes[0] >= 0xF0) {
    Track_ += static_cast<char>(0xF7);  // sent as it stands
    VariableLength(static_cast<std::uint32_t>(bytes.size()));
  }
  Track_.append(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  if (Track_.size() >= FlushBytes) Flush();
}

void TMidiFileWriter::Flush() {
  TrackBytes_ += Track_.size();
  // The track's length field has only 32 bits.
  if (TrackBytes_ > 0xFFFFFFFFULL) throw std::length_error("too long for a MIDI file");
  Out.write(Track_.data(), static_cast<std::streamsize>(Track_.size()));
  Track_.clear();
}

// Call once, after the last Send; the stream must be seekable, since the length is written back
// into the header.
void TMidiFileWriter::Finish() {
  Track_ += std::string("\x00\xFF\x2F\x00", 4);  // end of track
  Flush();
  std::string length;
  PutBigEndian(length, static_cast<std::uint32_t>(TrackBytes_), 4);
  const std::streampos end = Out.tellp();
  Out.seekp(TrackLengthOffset);
  Out << length;
  Out.seekp(end);
  Out.flush();
}

}  // namespace pulsimo
