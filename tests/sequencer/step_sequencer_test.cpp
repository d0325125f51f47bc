// SPDX-License-Identifier: GPL-3.0-or-later
#include "sequencer/step_sequencer.h"

#include <gtest/gtest.h>

#include "core/default_drum_params.h"
#include "midi/gs_messages.h"
#include "midi/xg_messages.h"
#include "output/recording_output.h"
#include "sequencer/step_bytes.h"

namespace pulsimo {
namespace {

// What one tick sent, in a form that reads like the expectations: "off 36"
// for a note-off, "hit 36/100" for a whole 21-message burst.
std::vector<std::string> Describe(const std::vector<TShortMessage>& words) {
  std::vector<std::string> out;
  for (std::size_t i = 0; i < words.size();) {
    if (StatusOf(words[i]) == NoteOnCh10 && Data2Of(words[i]) == 0) {
      out.push_back("off " + std::to_string(Data1Of(words[i])));
      ++i;
    } else {
      EXPECT_EQ(StatusOf(words[i]), ProgramChangeCh10);
      EXPECT_LE(i + HitMessageCount, words.size());
      const TShortMessage on = words[i + 20];
      out.push_back("hit " + std::to_string(Data1Of(on)) + "/" + std::to_string(Data2Of(on)));
      i += HitMessageCount;
    }
  }
  return out;
}

class StepTickTest : public ::testing::Test {
 protected:
  std::vector<std::string> Tick() {
    sink.Messages.clear();
    sequencer.StepTick(TMessageClock::now());
    return Describe(sink.ShortWords());
  }

  TDrumPattern pattern;
  TRecordingOutput sink;
  TStepSequencer sequencer{pattern, sink};
};

using Sent = std::vector<std::string>;

TEST_F(StepTickTest, OneKickOverSeventeenTicks) {
  ChooseInstrument(pattern, 0, 1);  // "36 Bass Drum 1"
  pattern.SetStep(0, 0, true);
  for (int tick = 1; tick <= 17; ++tick) {
    const int step = sequencer.CurrentStep;
    const Sent sent = Tick();
    if (tick == 1 || tick == 17) {
      EXPECT_EQ(step, 1);
      EXPECT_EQ(sent, Sent{"hit 36/100"}) << tick;
    } else if (tick == 2) {
      EXPECT_EQ(sent, Sent{"off 36"});
      EXPECT_EQ(sink.ShortWords(), std::vector<TShortMessage>{0x2499});
    } else {
      EXPECT_EQ(sent, Sent{}) << tick;
    }
  }
  EXPECT_EQ(sequencer.CurrentStep, 2);
}

TEST_F(StepTickTest, FirstTickEndsStepSixteenOfTheLoop) {
  ChooseInstrument(pattern, 1, 3);
  pattern.SetStep(1, 15, true);
  EXPECT_EQ(Tick(), Sent{"off 38"});
}

TEST_F(StepTickTest, WhichTracksSoundAndWhichGetNoteOffs) {
  // Track 1 muted, 2 without instrument, 3 with an empty velocity, 4 with a
  // velocity that is not a number, 5 with velocity 0, 6 plain; all on step 4.
  for (int t = 0; t < 6; ++t) {
    if (t != 1) ChooseInstrument(pattern, t, t);
    pattern.SetStep(t, 3, true);
  }
  pattern.SetMuted(0, true);
  pattern.SetVelocity(2, "");
  pattern.SetVelocity(3, "loud");
  pattern.SetVelocity(4, "0");
  sequencer.CurrentStep = 4;
  EXPECT_EQ(Tick(), (Sent{"hit 39/0", "hit 40/100"}));
  EXPECT_EQ(Tick(), (Sent{"off 35", "off 37", "off 38", "off 39", "off 40"}));
}

TEST_F(StepTickTest, AllEightTracksOnOneStep) {
  for (int t = 0; t < TrackCount; ++t) {
    ChooseInstrument(pattern, t, 10 + t);
    pattern.SetStep(t, 2, true);
  }
  pattern.SetStep(7, 1, true);
  sequencer.CurrentStep = 3;
  Sent expected = {"off 52"};
  for (int t = 0; t < TrackCount; ++t) expected.push_back("hit " + std::to_string(45 + t) + "/100");
  EXPECT_EQ(Tick(), expected);
  EXPECT_EQ(sink.Messages.size(), 1U + 8U * HitMessageCount);

  Sent offs;
  for (int t = 0; t < TrackCount; ++t) offs.push_back("off " + std::to_string(45 + t));
  EXPECT_EQ(Tick(), offs);
}

TEST_F(StepTickTest, NoteOffGoesToTheCurrentInstrument) {
  ChooseInstrument(pattern, 0, 1);
  pattern.SetStep(0, 0, true);
  EXPECT_EQ(Tick(), Sent{"hit 36/100"});
  ChooseInstrument(pattern, 0, 3);
  EXPECT_EQ(Tick(), Sent{"off 38"});
}

TEST_F(StepTickTest, EditsAreHeardOnTheNextHit) {
  ChooseInstrument(pattern, 0, 1);
  pattern.SetStep(0, 0, true);
  pattern.SetDrumKit(10);
  pattern.SetVolume(50);
  pattern.SetTrackParam(0, DelaySend, 77);
  Tick();
  const auto words = sink.ShortWords();
  ASSERT_EQ(words.size(), 21U);
  EXPECT_EQ(words[0], 0x38C9U);
  EXPECT_EQ(words[18], 0x4D06B9U);
  EXPECT_EQ(words[19], 0x3207B9U);
}

// For an XG module the tick sends XG's burst, from the next hit on: the kit
// by bank select, the eleven NRPNs with the track's five XG values.
TEST_F(StepTickTest, AnXgModuleHearsXgsBurst) {
  ChooseInstrument(pattern, 0, 1);
  pattern.SetStep(0, 0, true);
  pattern.SetStep(0, 1, true);
  pattern.SetDrumKit(2);
  pattern.SetTrackXg(0, {20, 30, 40, 50, 60});
  pattern.SetModule(TModuleProfile::Xg);
  sequencer.StepTick(TMessageClock::now());  // not a GS burst for Describe
  const TPatternSnapshot snapshot = pattern.Snapshot();
  const TXgHitBurst xg = XgHitBurst(2, snapshot.Tracks[0].Params, {20, 30, 40, 50, 60}, 100, 36, 100);
  EXPECT_EQ(sink.ShortWords(), std::vector<TShortMessage>(xg.begin(), xg.end()));
  pattern.SetModule(TModuleProfile::Gs);
  Tick();
  const auto words = sink.ShortWords();
  ASSERT_EQ(words.size(), 1U + HitMessageCount) << "the note-off, then GS's burst";
  EXPECT_EQ(words[1], 0x08C9U) << "GS's Room kit";
}

}  // namespace
}  // namespace pulsimo

namespace pulsimo {
namespace {

TEST(BusiestStepBytes, FullBurstsAndChangedValuesAgainstAFivePinStep) {
  TPatternSnapshot pattern;
  for (int t = 0; t < TrackCount; ++t) {
    pattern.Tracks[t].Note = 35 + t;
    pattern.Tracks[t].Velocity = 100;
    pattern.Tracks[t].Steps = 0x0001;  // all on step 1
    pattern.Tracks[t].Params = DefaultDrumParams(35 + t);
  }
  // Eight 62-byte bursts; changed only, once round, eight note-ons.
  EXPECT_EQ(BusiestStepBytes(pattern, false), 8 * 62);
  EXPECT_EQ(BusiestStepBytes(pattern, true), 8 * 3);
  // 496 bytes take 158.72 ms at 31250 baud: more than a step at 120 (125 ms).
  EXPECT_FALSE(FitsFivePinStep(8 * 62, 125));
  EXPECT_TRUE(FitsFivePinStep(8 * 3, 15));

  // Two tracks on one note with values of their own: each hit sends what differs.
  pattern.Tracks[1].Note = 35;
  pattern.Tracks[1].Steps = 0x0100;
  pattern.Tracks[1].Params[Panpot] = 10;
  for (int t = 2; t < TrackCount; ++t) pattern.Tracks[t].Steps = 0;
  EXPECT_EQ(BusiestStepBytes(pattern, true), 3 * 3 + 3);  // the panpot and the note-on
}

}  // namespace
}  // namespace pulsimo
