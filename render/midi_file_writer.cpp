// SPDX-License-Identifier: GPL-3.0-or-later
#include "render/midi_file_writer.h"

#include <stdexcept>

namespace pulsimo {

namespace {

constexpr std::uint32_t MaxDelta = 0x0FFFFFFF;  // what four bytes of variable length hold
constexpr std::uint32_t MaxTempo = 0xFFFFFF;    // microseconds per quarter note, three bytes
constexpr std::uint32_t MaxDivision = 0x7FFF;   // ticks per quarter note

std::uint16_t DivisionFor(std::uint32_t stepIntervalMs) {
  const std::uint64_t quarter = 4ULL * stepIntervalMs;
  if (quarter == 0 || quarter > MaxDivision || quarter * 1000 > MaxTempo) return 500;
  return static_cast<std::uint16_t>(quarter);
}

void PutBigEndian(std::string& out, std::uint32_t value, int bytes) {
  for (int i = bytes - 1; i >= 0; --i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

}  // namespace

TMidiFileWriter::TMidiFileWriter(std::ostream& out, std::uint32_t stepIntervalMs)
    : Out(out), Division_(DivisionFor(stepIntervalMs)) {
  // The track's length is filled in by Finish.
  std::string header = "MThd";
  PutBigEndian(header, 6, 4);
  PutBigEndian(header, 0, 2);  // format 0
  PutBigEndian(header, 1, 2);  // one track
  PutBigEndian(header, Division_, 2);
  header += "MTrk";
  PutBigEndian(header, 0, 4);
  Out << header;
  // Tempo: one tick is one millisecond.
  Track_ += std::string("\x00\xFF\x51\x03", 4);
  PutBigEndian(Track_, Division_ * 1000U, 3);
}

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

void TMidiFileWriter::Delta(std::int64_t timeMs) {
  if (timeMs < Time_) throw std::logic_error("messages out of time order");
  std::int64_t gap = timeMs - Time_;
  while (gap > MaxDelta) {
    VariableLength(MaxDelta);
    Track_ += std::string("\xFF\x01\x00", 3);
    gap -= MaxDelta;
  }
  VariableLength(static_cast<std::uint32_t>(gap));
  Time_ = timeMs;
}

void TMidiFileWriter::Send(TMessageTime at, std::span<const std::uint8_t> bytes) {
  if (bytes.empty()) return;
  Delta(MillisecondsSincePlay(at));
  if (bytes[0] == 0xF0) {
    Track_ += static_cast<char>(0xF0);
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
  if (TrackBytes_ > 0xFFFFFFFFULL) throw std::length_error("too long for a MIDI file");
  Out.write(Track_.data(), static_cast<std::streamsize>(Track_.size()));
  Track_.clear();
}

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
