// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <set>
#include <utility>
#include <vector>

#include "core/spsc_byte_ring.h"
#include "midi/reset_messages.h"
#include "output/alsa/alsa_port_name.h"

namespace pulsimo {
namespace {

// Checks three small parts that the output back ends build on: the ALSA port name without its
// changing numbers, the table of reset messages, and the byte ring. A name loses its ending only
// if that is a space, digits, a colon and digits, so "x:y 14:" stays whole while " 1:2" becomes
// empty.
TEST(StableAlsaPortName, DropsOnlyTheNumbersTheSystemHandsOut) {
  const std::pair<const char*, const char*> cases[] = {
      {"Midi Through:Midi Through Port-0 14:0", "Midi Through:Midi Through Port-0"},
      {"SC-8850:SC-8850 Part A 24:0", "SC-8850:SC-8850 Part A"},
      {"USB MIDI Interface With A Long Name:USB MIDI Interface With A Long Name MIDI 1 128:12",
       "USB MIDI Interface With A Long Name:USB MIDI Interface With A Long Name MIDI 1"},
      // Numbers that belong to the names stay.
      {"Port 2:Out 3 20:1", "Port 2:Out 3"},
      {"no numbers", "no numbers"},
      {"x:y 14", "x:y 14"},
      {"x:y14:0", "x:y14:0"},
      {"x:y 14:", "x:y 14:"},
      {" 1:2", ""},
  };
  for (const auto& [from, to] : cases) EXPECT_EQ(StableAlsaPortName(from), to) << from;
}

// Comparing sets proves that controllers 120, 123 and 64 reach all 16 channels and that no others
// are sent, but leaves order and repeats open.
TEST(ResetMessages, SilenceSustainAndNotesOnEveryChannel) {
  std::set<std::pair<int, int>> seen;
  for (TShortMessage word : ResetMessages) {
    EXPECT_EQ(StatusOf(word) & 0xF0, 0xB0);
    EXPECT_EQ(Data2Of(word), 0);
    seen.insert({StatusOf(word) & 0x0F, Data1Of(word)});
  }
  std::set<std::pair<int, int>> wanted;
  for (int channel = 0; channel < 16; ++channel)
    for (int control : {120, 123, 64}) wanted.insert({channel, control});
  EXPECT_EQ(seen, wanted);
}

// Peek copies without consuming, so Skip has to follow or the next read would return the same
// record.
std::vector<std::uint8_t> ReadRecord(TSpscByteRing& ring, std::size_t size) {
  std::vector<std::uint8_t> bytes(size);
  EXPECT_TRUE(ring.Peek(bytes.data(), size));
  ring.Skip(size);
  return bytes;
}

TEST(SpscByteRing, RecordsCrossTheEndIntactAndAFullRingTakesNothing) {
  TSpscByteRing ring(20);  // rounded up to 32
  ASSERT_EQ(ring.Capacity(), 32u);
  const std::uint8_t a[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  const std::uint8_t b[3] = {11, 12, 13};
  // Each round moves 26 bytes through 32, so the rounds start at offsets 0, 26, 20, 14 and 8. All
  // but the first have a record that crosses the end.
  for (int round = 0; round < 5; ++round) {
    ASSERT_TRUE(ring.TryWrite(a, 10, b, 3));
    ASSERT_TRUE(ring.TryWrite(b, 3, a, 10));
    // 26 of 32 bytes used: a third record does not fit and leaves no trace.
    EXPECT_FALSE(ring.TryWrite(a, 10));
    EXPECT_EQ(ring.Readable(), 26u);
    EXPECT_EQ(ReadRecord(ring, 13), (std::vector<std::uint8_t>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13}));
    EXPECT_EQ(ReadRecord(ring, 13), (std::vector<std::uint8_t>{11, 12, 13, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
  }
  EXPECT_EQ(ring.Readable(), 0u);
  std::uint8_t x;
  EXPECT_FALSE(ring.Peek(&x, 1));
}

}  // namespace
}  // namespace pulsimo
