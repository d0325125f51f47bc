// SPDX-License-Identifier: GPL-3.0-or-later
// Where the JACK transport puts the steps: on a timebase master's bar lines
// and sixteenths, or at the pattern's own tempo from frame 0.
#include "sequencer/transport_follow.h"

#include <gtest/gtest.h>

#include <cmath>

namespace pulsimo {
namespace {

constexpr double Rate = 48000;
constexpr double Latency = 512;
constexpr double CycleStartNs = 5e9;

TTransportPosition Rolling(double frame) {
  TTransportPosition p;
  p.Known = true;
  p.Rolling = true;
  p.Frame = frame;
  p.Rate = Rate;
  p.CycleStartNs = CycleStartNs;
  p.LatencyFrames = Latency;
  p.PeriodFrames = 256;
  return p;
}
TTransportPosition Bars(double frame, double beatsIntoBar, double bpm, double perBar = 4, double type = 4) {
  TTransportPosition p = Rolling(frame);
  p.Bars = true;
  p.BeatsIntoBar = beatsIntoBar;
  p.BeatsPerMinute = bpm;
  p.BeatsPerBar = perBar;
  p.BeatType = type;
  return p;
}
// The moment a message meant for transport frame f is sent, and back.
TMessageTime MomentOf(const TTransportPosition& p, double f) {
  return TMessageTime(
      std::chrono::nanoseconds(std::llround(p.CycleStartNs + (f - p.Frame - p.LatencyFrames) / p.Rate * 1e9)));
}
double FrameOf(const TTransportPosition& p, TMessageTime at) {
  return p.Frame + p.LatencyFrames +
         (static_cast<double>(at.time_since_epoch().count()) - p.CycleStartNs) * p.Rate / 1e9;
}

TEST(TransportFollow, AStandingOrUnknownTransportHasNoStep) {
  TTransportPosition standing = Rolling(0);
  standing.Rolling = false;
  EXPECT_FALSE(NextFollowedStep(standing, MomentOf(standing, 0), 120));
  EXPECT_FALSE(NextFollowedStep(TTransportPosition{}, TMessageTime{}, 120));
}

TEST(TransportFollow, TheStepsLieWhereTheTransportPutsThem) {
  struct TCase {
    const char* Name;
    TTransportPosition Position;
    double After;  // the transport frame of the last step played
    double Frame;  // the next one's
    int Step;
  };
  const double beat120 = Rate * 60 / 120, beat173 = Rate * 60 / 173;
  const double bar173 = 100000 - 1.5 * beat173;  // the bar line before frame 100000
  const TCase cases[] = {
      {"own tempo: the step after frame 0", Rolling(0), 0, 6000, 1},
      {"own tempo: step 1 again after sixteen", Rolling(90000), 15 * 6000, 16 * 6000, 0},
      {"own tempo: from before frame 0", Rolling(0), -5000, 0, 0},
      {"a master's bar line", Bars(0, 0, 120), -beat120 / 4, 0, 0},
      {"the sixteenth after it", Bars(0, 0, 120), 0, beat120 / 4, 1},
      {"173 BPM, inside a bar", Bars(100000, 1.5, 173), 100000, bar173 + 7 * beat173 / 4, 7},
      {"173 BPM, the next bar line", Bars(100000, 1.5, 173), bar173 + 15 * beat173 / 4, bar173 + 4 * beat173, 0},
      {"3/4 cuts the pattern at 12", Bars(0, 0, 120, 3), 11 * beat120 / 4, 3 * beat120, 0},
      {"5/4 plays it again within the bar", Bars(0, 0, 120, 5), 15 * beat120 / 4, 16 * beat120 / 4, 0},
      {"6/8: sixteenths of an eighth", Bars(0, 0, 120, 6, 8), 0, beat120 / 2, 1},
  };
  for (const TCase& c : cases) {
    const std::optional<TScheduledStep> next = NextFollowedStep(c.Position, MomentOf(c.Position, c.After), 120);
    ASSERT_TRUE(next) << c.Name;
    EXPECT_NEAR(FrameOf(c.Position, next->At), c.Frame, 0.01) << c.Name;
    EXPECT_EQ(next->Step, c.Step) << c.Name;
  }
}

TEST(TransportFollow, AMastersTempoOutsideThePatternsRangeIsHeldToIt) {
  EXPECT_EQ(FollowedTempo(Bars(0, 0, 2000), 120).BeatsPerMinute, 999);
  EXPECT_TRUE(FollowedTempo(Bars(0, 0, 2000), 120).Held);
  EXPECT_EQ(FollowedTempo(Bars(0, 0, 0.5), 120).BeatsPerMinute, 1);
  EXPECT_FALSE(FollowedTempo(Bars(0, 0, 173.5), 120).Held);
  // A bar line a newer cycle puts a few frames after the step just played is that step.
  const TTransportPosition later = Bars(96000, 0, 120);
  const std::optional<TScheduledStep> same = NextFollowedStep(later, MomentOf(later, 96000 - 8), 120);
  ASSERT_TRUE(same);
  EXPECT_EQ(same->Step, 1);
  EXPECT_EQ(FollowedTempo(Rolling(0), 97).BeatsPerMinute, 97);
  // Held, the steps are the held tempo's sixteenths.
  const TTransportPosition fast = Bars(0, 0, 2000);
  const std::optional<TScheduledStep> next = NextFollowedStep(fast, MomentOf(fast, 0), 120);
  ASSERT_TRUE(next);
  EXPECT_NEAR(FrameOf(fast, next->At), Rate * 15 / 999, 0.01);
}

}  // namespace
}  // namespace pulsimo
