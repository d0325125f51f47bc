// SPDX-License-Identifier: GPL-3.0-or-later
#include "sequencer/spaced_sender.h"

#include <gtest/gtest.h>

#include "output/recording_output.h"
#include "tests/fakes/fake_later_calls.h"

namespace pulsimo {
namespace {

using namespace std::chrono_literals;

TEST(SpacedSender, OneMessageAGapApartAndTheRestAtOnceOnFinish) {
  TRecordingOutput sink;
  testing::TFakeLaterCalls later;
  TSpacedSender sender(sink, later);
  sender.Send({{0xF0, 1, 0xF7}, {0xF0, 2, 0xF7}, {0xF0, 3, 0xF7}, {0xF0, 4, 0xF7}}, 20ms);
  // The first message goes out inside Send itself; only one call waits at a time, however many
  // messages are left.
  ASSERT_EQ(sink.Messages.size(), 1U);
  ASSERT_EQ(later.Waiting.size(), 1U);
  EXPECT_EQ(later.Waiting[0].first, 20ms);
  // Running the waiting call sends message 2 alone and leaves 3 and 4 for Finish.
  later.RunAll();
  EXPECT_EQ(sink.Messages.size(), 2U);
  EXPECT_TRUE(sender.Sending());
  sender.Finish();  // Play: nothing may come from here once the clock sends
  EXPECT_FALSE(sender.Sending());
  EXPECT_TRUE(later.Waiting.empty());
  ASSERT_EQ(sink.Messages.size(), 4U);
  // Byte 1 carries each message's number, so this checks the order as well as the count.
  for (std::uint8_t i = 0; i < 4; ++i) EXPECT_EQ(sink.Messages[i].Bytes[1], i + 1);
  // A new series after one half sent: the old one's rest goes first.
  sender.Send({{0xF0, 5, 0xF7}, {0xF0, 6, 0xF7}}, 20ms);
  // Message 6 is still waiting here, so this call sends both 6 and 7: 4 + 1 + 2 makes seven.
  sender.Send({{0xF0, 7, 0xF7}}, 20ms);
  ASSERT_EQ(sink.Messages.size(), 7U);
  EXPECT_EQ(sink.Messages[5].Bytes[1], 6);
  EXPECT_EQ(sink.Messages[6].Bytes[1], 7);
  EXPECT_FALSE(sender.Sending());
}

TEST(SpacedSender, AtTheEndTheRestGoesStillAGapApart) {
  TRecordingOutput sink;
  testing::TFakeLaterCalls later;
  TSpacedSender sender(sink, later);
  sender.Send({{0xF0, 1, 0xF7}, {0xF0, 2, 0xF7}, {0xF0, 3, 0xF7}}, 20ms);
  std::vector<std::chrono::nanoseconds> waited;
  // The wait is passed in, so the test records the gaps instead of sleeping.
  sender.FinishSpaced([&](std::chrono::nanoseconds gap) { waited.push_back(gap); });
  EXPECT_EQ(sink.Messages.size(), 3U);
  // Message 1 went out in Send; the two left take one gap each.
  EXPECT_EQ(waited, (std::vector<std::chrono::nanoseconds>{20ms, 20ms}));
  EXPECT_TRUE(later.Waiting.empty());
}

}  // namespace
}  // namespace pulsimo
