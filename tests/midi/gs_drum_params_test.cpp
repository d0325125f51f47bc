// SPDX-License-Identifier: GPL-3.0-or-later
#include "midi/gs_drum_params.h"

#include <gtest/gtest.h>

#include <vector>

namespace pulsimo {
namespace {

TEST(DrumSetupMessage, BytesAndChecksumsForEachParameter) {
  // Worked by hand: F0 41 10 42 12 41 0k nn vv sum F7, the sum making
  // 41 + 0k + nn + vv + sum a multiple of 128.
  const struct {
    int param, note, value;
    TDrumSetupMessage bytes;
  } cases[] = {
      {PitchCoarse, 38, 50, {0xF0, 0x41, 0x10, 0x42, 0x12, 0x41, 0x01, 0x26, 0x32, 0x66, 0xF7}},
      {TvaLevel, 36, 127, {0xF0, 0x41, 0x10, 0x42, 0x12, 0x41, 0x02, 0x24, 0x7F, 0x1A, 0xF7}},
      {Panpot, 42, 0, {0xF0, 0x41, 0x10, 0x42, 0x12, 0x41, 0x04, 0x2A, 0x00, 0x11, 0xF7}},
      {ReverbSend, 46, 40, {0xF0, 0x41, 0x10, 0x42, 0x12, 0x41, 0x05, 0x2E, 0x28, 0x64, 0xF7}},
      {ChorusSend, 49, 64, {0xF0, 0x41, 0x10, 0x42, 0x12, 0x41, 0x06, 0x31, 0x40, 0x48, 0xF7}},
      {DelaySend, 87, 1, {0xF0, 0x41, 0x10, 0x42, 0x12, 0x41, 0x09, 0x57, 0x01, 0x5E, 0xF7}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(DrumSetupMessage(c.param, c.note, c.value), c.bytes) << c.param;
    const std::optional<TDrumSetupWrite> back = ReadDrumSetupMessage(c.bytes);
    ASSERT_TRUE(back) << c.param;
    EXPECT_EQ(back->Param, c.param);
    EXPECT_EQ(back->Note, c.note);
    EXPECT_EQ(back->Value, c.value);
  }
}

TEST(DrumSetupMessage, OtherMessagesAreNoDrumSetup) {
  TDrumSetupMessage wrongSum = DrumSetupMessage(TvaLevel, 36, 100);
  wrongSum[9] ^= 1;
  TDrumSetupMessage assignGroup = DrumSetupMessage(TvaLevel, 36, 100);
  assignGroup[6] = 0x03;  // a drum setup address the program does not use
  assignGroup[9] = RolandChecksum(std::vector<std::uint8_t>{0x41, 0x03, 36, 100});
  TDrumSetupMessage map2 = DrumSetupMessage(TvaLevel, 36, 100);
  map2[6] = 0x12;
  map2[9] = RolandChecksum(std::vector<std::uint8_t>{0x41, 0x12, 36, 100});
  const std::vector<std::uint8_t> gsReset = {0xF0, 0x41, 0x10, 0x42, 0x12, 0x40, 0x00, 0x7F, 0x00, 0x41, 0xF7};
  for (const auto& bytes : {std::vector<std::uint8_t>(wrongSum.begin(), wrongSum.end()),
                            std::vector<std::uint8_t>(assignGroup.begin(), assignGroup.end()),
                            std::vector<std::uint8_t>(map2.begin(), map2.end()), gsReset})
    EXPECT_FALSE(ReadDrumSetupMessage(bytes));
  // Any device ID is read: the message went to this device.
  TDrumSetupMessage device17 = DrumSetupMessage(Panpot, 40, 10);
  device17[2] = 0x11;
  EXPECT_TRUE(ReadDrumSetupMessage(device17));
}

TEST(GsDrumParams, ValuesAndTheirMeaning) {
  EXPECT_EQ(PitchSemitones(64), 0);
  EXPECT_EQ(PitchSemitones(76), 12);
  EXPECT_EQ(PitchSemitones(0), -64);
  EXPECT_TRUE(PanIsRandom(0));
  EXPECT_EQ(PanFromCentre(1), -63);
  EXPECT_EQ(PanFromCentre(64), 0);
  EXPECT_EQ(PanFromCentre(127), 63);
  // The play note and the relative pitch, both ways and at the ends.
  EXPECT_EQ(PlayNoteOf(38, 64), 38);
  EXPECT_EQ(PlayNoteOf(38, 50), 24);
  EXPECT_EQ(PlayNoteOf(87, 127), 127);
  EXPECT_EQ(PlayNoteOf(27, 0), 0);
  EXPECT_EQ(CoarseOfPlayNote(38, 24), 50);
  EXPECT_EQ(CoarseOfPlayNote(38, 38), 64);
  EXPECT_EQ(DrumParamOfNrpn(0x1C), Panpot);
  EXPECT_FALSE(DrumParamOfNrpn(0x19));
}

}  // namespace
}  // namespace pulsimo
