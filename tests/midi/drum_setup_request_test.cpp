// SPDX-License-Identifier: GPL-3.0-or-later
#include "midi/drum_setup_request.h"

#include <gtest/gtest.h>

#include <vector>

namespace pulsimo {
namespace {

// Checks both halves of asking a module for one drum setting: the bytes of the request, then the
// sorting of whatever comes back. The request holds a three-byte address and a three-byte size,
// closed by a checksum over those six. An answer has the form of an ordinary drum setup message,
// so most of the answer cases start from DrumSetupMessage and are then altered.
TEST(DrumSetupRequest, AsksOneByteOfTheNotesParameterInMapOne) {
  const TDrumSetupRequest level = DrumSetupRequest(TvaLevel, 38);
  EXPECT_EQ(std::vector<std::uint8_t>(level.begin(), level.end()),
            (std::vector<std::uint8_t>{0xF0, 0x41, 0x10, 0x42, 0x11, 0x41, 0x02, 0x26, 0x00, 0x00, 0x01, 0x16, 0xF7}));
  const TDrumSetupRequest delay = DrumSetupRequest(DelaySend, 87);
  EXPECT_EQ(delay[6], 0x09);
  EXPECT_EQ(delay[7], 87);
  // A checksum taken over data that already includes its own sum comes to 0: 65 + 9 + 87 + 0 + 0 +
  // 1 + 94 = 256, a multiple of 128.
  EXPECT_EQ(RolandChecksum(std::span(delay).subspan(5, 7)), 0);
}

TEST(DrumSetupRequest, OnlyTheWholeAnswerToTheByteAskedIsTaken) {
  const auto dt1 = [](int param, int note, int value) {
    const TDrumSetupMessage m = DrumSetupMessage(param, note, value);
    return std::vector<std::uint8_t>(m.begin(), m.end());
  };
  std::vector<std::uint8_t> badSum = dt1(Panpot, 42, 20), otherDevice = dt1(Panpot, 42, 20);
  badSum[9] ^= 0x01;
  otherDevice[2] = 0x11;
  std::vector<std::uint8_t> longer = dt1(Panpot, 42, 20);
  // The old sum stays behind the extra byte and no longer fits the data, so expecting BadLength
  // also fixes the order: length is judged ahead of the checksum.
  longer.insert(longer.begin() + 9, 0x05);  // two bytes of value
  const std::vector<std::uint8_t> shorter = {0xF0, 0x41, 0x10, 0x42, 0x12, 0x41, 0x04, 0xF7};
  const struct {
    std::vector<std::uint8_t> Message;
    TAnswerCheck Check;
  } cases[] = {
      {dt1(Panpot, 42, 20), TAnswerCheck::Answer},
      {badSum, TAnswerCheck::BadChecksum},
      {otherDevice, TAnswerCheck::OtherDevice},
      {dt1(Panpot, 44, 20), TAnswerCheck::OtherAddress},
      {dt1(ReverbSend, 42, 20), TAnswerCheck::OtherAddress},
      {longer, TAnswerCheck::BadLength},
      {shorter, TAnswerCheck::BadLength},
      {{0xF0, 0x7E, 0x10, 0x06, 0x02, 0xF7}, TAnswerCheck::NotAnAnswer},
      {{0x99, 42, 100}, TAnswerCheck::NotAnAnswer},
  };
  for (const auto& c : cases) {
    const TAnswer answer = CheckDrumSetupAnswer(c.Message, Panpot, 42);
    EXPECT_EQ(answer.Check, c.Check) << ::testing::PrintToString(c.Message);
    if (c.Check == TAnswerCheck::Answer) EXPECT_EQ(answer.Value, 20);
  }
}

}  // namespace
}  // namespace pulsimo
