// SPDX-License-Identifier: GPL-3.0-or-later
#include "midi/gs_messages.h"

#include <gtest/gtest.h>

namespace pulsimo {
namespace {

// Pins the messages of a drum hit to exact bytes. OneTrack builds a pattern whose first track
// holds the given parameters, HitBurst turns it into 21 packed words, and Words copies them into a
// vector that gtest can compare and print. A word carries its status in the low byte and the data
// bytes above it, so 0x00642499 stands for the bytes 99 24 64.
TPatternSnapshot OneTrack(const TDrumParams& params, int kit = 0, int volume = 100) {
  TPatternSnapshot s;
  s.Tracks[0].Params = params;
  s.DrumKit = kit;
  s.Volume = volume;
  return s;
}

std::vector<TShortMessage> Words(const THitBurst& burst) { return {burst.begin(), burst.end()}; }

TEST(HitBurst, TheTwentyOneMessagesByteForByte) {
  // Six distinct values, so that each NRPN number is seen to carry its own parameter.
  const THitBurst burst = HitBurst(OneTrack({60, 100, 30, 40, 50, 70}), 100, 36, 0);
  // After the program change each parameter takes three words: controller 63 hex with the
  // parameter number, 62 with the note, 06 with the value. The first value, 60, gives 0x003C06B9.
  // Volume and note-on close the burst.
  const std::vector<TShortMessage> expected = {0x000000C9, 0x001863B9, 0x002462B9, 0x003C06B9, 0x001A63B9, 0x002462B9,
                                               0x006406B9, 0x001C63B9, 0x002462B9, 0x001E06B9, 0x001D63B9, 0x002462B9,
                                               0x002806B9, 0x001E63B9, 0x002462B9, 0x003206B9, 0x001F63B9, 0x002462B9,
                                               0x004606B9, 0x006407B9, 0x00642499};
  EXPECT_EQ(Words(burst), expected);
  EXPECT_EQ(ShortMessageLength(burst[0]), 2);
  EXPECT_EQ(ShortMessageLength(burst[20]), 3);
}

TEST(HitBurst, KitVelocityAndOutOfRangeValues) {
  const struct {
    const char* name;
    int kit;
    std::int32_t velocity;
    std::int32_t param;
    TShortMessage program, firstData, noteOn;
  } cases[] = {
      {"SFX kit", 10, 100, 5, 0x38C9, 0x0506B9, 0x642A99},
      {"velocity 0 is still a full burst", 0, 0, 5, 0xC9, 0x0506B9, 0x002A99},
      {"kit outside the list plays the standard kit", 11, 100, 5, 0xC9, 0x0506B9, 0x642A99},
      {"negative kit", -1, 100, 5, 0xC9, 0x0506B9, 0x642A99},
      {"values above 127 are limited", 0, 300, 1000, 0xC9, 0x7F06B9, 0x7F2A99},
      {"negative values are limited", 0, -4, -1, 0xC9, 0x0006B9, 0x002A99},
  };
  for (const auto& c : cases) {
    const auto words = Words(HitBurst(OneTrack({c.param, 0, 0, 0, 0, 0}, c.kit), c.velocity, 42, 0));
    // Fatal on purpose: the checks below index up to word 20.
    ASSERT_EQ(words.size(), 21U) << c.name;
    EXPECT_EQ(words[0], c.program) << c.name;
    EXPECT_EQ(words[3], c.firstData) << c.name;
    EXPECT_EQ(words[20], c.noteOn) << c.name;
    // The mask covers bit 7 of both data bytes and the whole top byte, which a short message
    // leaves zero.
    for (TShortMessage w : words) EXPECT_EQ(w & 0xFF808000U, 0U) << c.name << ": a data byte carries a status bit";
  }
}

TEST(GsMessages, NoteOffAllSoundOffAndReset) {
  EXPECT_EQ(NoteOffMessage(42), 0x00002A99U);
  EXPECT_EQ(AllSoundOff, 0x000078B9U);
  EXPECT_EQ(GsReset, (std::array<std::uint8_t, 11>{0xF0, 0x41, 0x10, 0x42, 0x12, 0x40, 0x00, 0x7F, 0x00, 0x41, 0xF7}));
  // The checksum byte is what the GS rule gives for the address and data bytes.
  EXPECT_EQ((128 - (0x40 + 0x00 + 0x7F + 0x00) % 128) % 128, GsReset[9]);
}

}  // namespace
}  // namespace pulsimo
