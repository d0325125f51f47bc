// SPDX-License-Identifier: GPL-3.0-or-later
#include "sequencer/transport_follow.h"

#include <algorithm>
#include <cmath>

#include "core/drum_pattern.h"

namespace pulsimo {

TFollowedTempo FollowedTempo(const TTransportPosition& position, std::int32_t ownTempo) {
  if (!position.Bars) return {static_cast<double>(std::max(ownTempo, 1)), false};
  const double bpm = position.BeatsPerMinute;
  const double held = std::clamp(bpm, 1.0, 999.0);
  return {held, !(held == bpm)};
}

std::optional<TScheduledStep> NextFollowedStep(const TTransportPosition& p, TMessageTime after, std::int32_t ownTempo) {
  if (!p.Known || !p.Rolling || p.Rate <= 0) return std::nullopt;
  const double framesPerNs = p.Rate / 1e9;
  const auto momentOf = [&](double frame) {
    return p.CycleStartNs + (frame - p.Frame - p.LatencyFrames) / framesPerNs;
  };
  const TFollowedTempo tempo = FollowedTempo(p, ownTempo);
  const double framesPerBeat = p.Rate * 60.0 / tempo.BeatsPerMinute;
  const double beatType = p.Bars && p.BeatType > 0 ? p.BeatType : 4;
  const double stepFrames = framesPerBeat * beatType / 16;
  // The transport frame a step meant for after sounds on; the next step lies
  // more than half a step past it, so that a bar line a newer cycle puts a
  // few frames later is not played twice.
  const double afterNs = static_cast<double>(after.time_since_epoch().count());
  const double from = p.Frame + p.LatencyFrames + (afterNs - p.CycleStartNs) * framesPerNs + stepFrames / 2;
  double frame = 0;
  int step = 0;
  if (!p.Bars) {
    const double k = std::max(0.0, std::floor(from / stepFrames) + 1);
    frame = k * stepFrames;
    step = static_cast<int>(std::fmod(k, StepCount));
  } else {
    const double barFrames = std::max(stepFrames, framesPerBeat * (p.BeatsPerBar > 0 ? p.BeatsPerBar : 4));
    const double barStart = p.Frame - p.BeatsIntoBar * framesPerBeat;
    const double bars = std::floor((from - barStart) / barFrames);
    double bar = barStart + bars * barFrames;
    double s = std::floor((from - bar) / stepFrames) + 1;
    // The bar line comes first when it falls before the next sixteenth.
    if (s * stepFrames >= barFrames - stepFrames / 2) {
      bar += barFrames;
      s = 0;
    }
    frame = bar + s * stepFrames;
    step = static_cast<int>(std::fmod(s, StepCount));
  }
  const auto at = TMessageTime(std::chrono::nanoseconds(static_cast<std::int64_t>(std::llround(momentOf(frame)))));
  return TScheduledStep{at, step, std::chrono::nanoseconds(static_cast<std::int64_t>(stepFrames / framesPerNs))};
}

double FrameOfMoment(const TTransportPosition& p, TMessageTime at) {
  return p.ServerFrame + p.LatencyFrames +
         (static_cast<double>(at.time_since_epoch().count()) - p.CycleStartNs) * p.Rate / 1e9;
}

std::optional<TScheduledStep> NextFrameStep(const TTransportPosition& p, std::int64_t lastCount, double startFrame,
                                            const TStepGrid& grid, int firstStep, TMessageTime now) {
  if (!p.Known || p.Rate <= 0 || !grid.Valid()) return std::nullopt;
  // No cycle for four periods and more: the server's frames stand, and so do the steps.
  const double periodNs = p.PeriodFrames / p.Rate * 1e9;
  if (static_cast<double>(now.time_since_epoch().count()) - p.CycleStartNs > 4 * periodNs + 2e6) return std::nullopt;
  const double stepFrames = p.Rate * static_cast<double>(grid.SpanNs) / static_cast<double>(grid.Divisor) / 1e9;
  const std::int64_t k = lastCount + 1;
  const double frame = startFrame + static_cast<double>(k) * stepFrames;
  const double ns = p.CycleStartNs + (frame - p.ServerFrame - p.LatencyFrames) / p.Rate * 1e9;
  const int step = static_cast<int>((firstStep + k - 1) % StepCount);
  return TScheduledStep{TMessageTime(std::chrono::nanoseconds(std::llround(ns))), step,
                        std::chrono::nanoseconds(static_cast<std::int64_t>(stepFrames / p.Rate * 1e9)), k};
}

}  // namespace pulsimo
