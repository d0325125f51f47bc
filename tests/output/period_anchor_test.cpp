// SPDX-License-Identifier: GPL-3.0-or-later
// The message clock onto an audio clock's periods, from wake-ups that come
// late by chance, as on a loaded machine with a server that is not real-time.
#include "output/period_anchor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>

namespace pulsimo {
namespace {

constexpr double Frames = 256;         // a period
constexpr double FramesPerUs = 0.048;  // 48 kHz, moments in microseconds
constexpr double PeriodUs = Frames / FramesPerUs;

// Lateness of the k-th wake-up in microseconds: mostly a few tens, one in
// twenty up to 4 ms (three quarters of a period).
double Lateness(std::uint32_t& state) {
  state = state * 1664525U + 1013904223U;
  const double u = static_cast<double>(state >> 8) / static_cast<double>(1U << 24);
  state = state * 1664525U + 1013904223U;
  const bool big = (state >> 8) % 20 == 0;
  return 30.0 + (big ? 4000.0 : 40.0) * u;
}

TEST(PeriodAnchor, LateWakeUpsMoveNoMomentByAFrame) {
  TPeriodAnchor anchor;
  std::uint32_t state = 1;
  double low = 1e9, high = -1e9;
  for (int k = 0; k < 20000; ++k) {
    const double start = k * PeriodUs;
    anchor.Period(k * Frames, start + Lateness(state), Frames, FramesPerUs);
    // Where a moment now falls against where the clocks say it does.
    const double offset = anchor.FrameOf(start) - k * Frames;
    if (k >= 200) {
      low = std::min(low, offset);
      high = std::max(high, offset);
    }
  }
  EXPECT_LT(high - low, 1.0) << "from " << low << " to " << high;
}

TEST(PeriodAnchor, OneWakeUpPeriodsLateThenAnOnTimeOneMoveNoMoment) {
  TPeriodAnchor anchor;
  for (int k = 0; k < 100; ++k) anchor.Period(k * Frames, k * PeriodUs + 50, Frames, FramesPerUs);
  const double before = anchor.FrameOf(100 * PeriodUs);
  anchor.Period(100 * Frames, 100 * PeriodUs + 2.5 * PeriodUs, Frames, FramesPerUs);
  EXPECT_NEAR(anchor.FrameOf(100 * PeriodUs), before, 1.0) << "the late one";
  anchor.Period(101 * Frames, 101 * PeriodUs + 50, Frames, FramesPerUs);
  EXPECT_NEAR(anchor.FrameOf(100 * PeriodUs), before, 1.0) << "then the on-time one";
}

TEST(PeriodAnchor, AfterAStallTheMomentsFallOnTheirFramesAtOnce) {
  TPeriodAnchor anchor;
  for (int k = 0; k < 100; ++k) anchor.Period(k * Frames, k * PeriodUs + 50, Frames, FramesPerUs);
  // The server stops for 200 ms; its frames go on from where they were.
  const double stall = 200000;
  for (int k = 100; k < 110; ++k) anchor.Period(k * Frames, k * PeriodUs + stall + 50, Frames, FramesPerUs);
  EXPECT_NEAR(anchor.FrameOf(109 * PeriodUs + stall + 50), 109 * Frames, 1.0);
}

}  // namespace
}  // namespace pulsimo
