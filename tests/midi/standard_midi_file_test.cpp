// SPDX-License-Identifier: GPL-3.0-or-later
#include "midi/standard_midi_file.h"

#include <gtest/gtest.h>

#include <string>

namespace pulsimo {
namespace {

using TKind = TMidiFileEvent::TKind;

// Builds small MIDI files in memory, byte by byte, and runs them through the reader and the
// writer. Chunk puts an ID and a big-endian length of four bytes before a body, so "ab" gets 00 00
// 00 02, and Header uses it for the opening chunk. One test follows a good file through reading,
// writing and reading again; the other feeds in broken ones and expects no file and the exact
// reason for each.
std::string Chunk(const std::string& id, const std::string& body) {
  std::string out = id;
  for (int i = 3; i >= 0; --i) out += static_cast<char>((body.size() >> (8 * i)) & 0xFF);
  return out + body;
}

// Format and track count fill only their low bytes, so they must stay below 256. The division is
// split in two: 480 becomes 01 E0, while 0xE728 sets the top bit, which marks SMPTE time.
std::string Header(int format, int tracks, int division) {
  return Chunk("MThd", std::string{0, static_cast<char>(format), 0, static_cast<char>(tracks),
                                   static_cast<char>(division >> 8), static_cast<char>(division & 0xFF)});
}

TEST(StandardMidiFile, ReadsWhatWritersWriteAndWritesItBack) {
  // Format 1: a tempo track, and a drum track with running status carried across a meta event,
  // a long delta, an exclusive message and a chunk of another kind after them.
  const std::string tempo = std::string("\x00\xFF\x51\x03\x07\xA1\x20", 7) + std::string("\x00\xFF\x2F\x00", 4);
  // The deltas add up to the ticks expected below: 0, then 0x78 = 120, 0, 0x10 = 16 to reach 136,
  // and 81 80 00, at seven bits a byte, for 1 * 128 * 128 = 16384. The explicit lengths keep the
  // zero bytes in the strings.
  const std::string drums = std::string("\x00\x99\x24\x64", 4) + std::string("\x78\x26\x50", 3) +
                            std::string("\x00\xFF\x01\x01X", 5) + std::string("\x10\x24\x00", 3) +
                            std::string("\x81\x80\x00\xF0\x03\x41\x10\xF7", 8) + std::string("\x00\xFF\x2F\x00", 4);
  const std::string bytes = Header(1, 2, 480) + Chunk("MTrk", tempo) + Chunk("MTrk", drums) + Chunk("XYZW", "ab");
  std::string why;
  const auto file = ReadMidiFile(bytes, &why);
  ASSERT_TRUE(file) << why;
  EXPECT_EQ(file->Format, 1);
  EXPECT_EQ(file->Division, 480);
  ASSERT_EQ(file->Tracks.size(), 2U);
  // Events come back without their length bytes and with running status filled in: 78 26 50 turns
  // into 99 26 50 at tick 120, and F0 03 41 10 F7 loses its 03.
  const std::vector<TMidiFileEvent> expected = {
      {0, TKind::Channel, {0x99, 0x24, 0x64}},
      {120, TKind::Channel, {0x99, 0x26, 0x50}},
      {120, TKind::Meta, {0xFF, 0x01, 'X'}},
      {136, TKind::Channel, {0x99, 0x24, 0x00}},
      {136 + 16384, TKind::SystemExclusive, {0xF0, 0x41, 0x10, 0xF7}},
      {136 + 16384, TKind::Meta, {0xFF, 0x2F}},
  };
  EXPECT_EQ(file->Tracks[1], expected);
  ASSERT_EQ(file->OtherChunks.size(), 1U);
  // Written out, every status in place; read again, the same events.
  const std::string written = WriteMidiFile(*file);
  const auto again = ReadMidiFile(written);
  ASSERT_TRUE(again);
  EXPECT_EQ(again->Tracks, file->Tracks);
  EXPECT_EQ(again->OtherChunks, file->OtherChunks);
  // The second writing is held against the first, not against the input, because the input leaves
  // out statuses that the writer puts in.
  EXPECT_EQ(WriteMidiFile(*again), written);
}

TEST(StandardMidiFile, RefusesWhatDoesNotAddUp) {
  const std::string end("\x00\xFF\x2F\x00", 4);
  const struct {
    std::string Bytes;
    std::string Why;
  } cases[] = {
      {"", "Not a standard MIDI file"},
      {"MThd\x00\x00\x00\x06\x00", "Not a standard MIDI file"},
      {Header(3, 1, 480) + Chunk("MTrk", end), "Not a standard MIDI file"},
      {Header(0, 1, 0xE728) + Chunk("MTrk", end), "Its times are in SMPTE frames, not in beats"},
      {Header(0, 1, 480) + "MTrk\x00\x00\x01\x00" + end, "A chunk runs past the end of the file"},
      {Header(0, 1, 480) + Chunk("MTrk", std::string("\x00\x24\x64", 3)), "A data byte with no status before it"},
      {Header(0, 1, 480) + Chunk("MTrk", std::string("\x00\x99\x24", 3)), "A track ends inside an event"},
      {Header(0, 1, 480) + Chunk("MTrk", std::string("\x00\x99\x24\x80", 4)), "A track ends inside an event"},
      {Header(0, 1, 480) + Chunk("MTrk", std::string("\x00\xF0\x05\x41", 4)), "A track ends inside an event"},
      {Header(0, 1, 480) + Chunk("MTrk", std::string("\x80\x80\x80\x80\x00", 5)), "A track's event time is cut short"},
      {Header(0, 1, 480) + Chunk("MTrk", std::string("\x00\xF8", 2)), "A system message where a track event belongs"},
      {Header(0, 0, 480), "No track in it"},
  };
  for (const auto& c : cases) {
    // A fresh string for each case, so a reason left by the case before cannot pass for this
    // one's.
    std::string why;
    EXPECT_FALSE(ReadMidiFile(c.Bytes, &why)) << c.Why;
    EXPECT_EQ(why, c.Why);
  }
}

}  // namespace
}  // namespace pulsimo
