// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>
#include <string>

#include "sequencer/step_clock.h"
#include "tests/fakes/log.h"

namespace pulsimo::testing {

// A step clock fired by hand. It refuses what the real clock refuses and logs
// every start and stop ("start 125", "stop", after the prefix given), so the
// order of the transport's calls shows. A second start while it runs, or a
// stop of a clock that does not run, is counted as a stray call.
class TFakeStepClock : public IStepClock {
 public:
  explicit TFakeStepClock(TLog& log, std::string prefix = {}) : Log(log), Prefix_(std::move(prefix)) {}

  using IStepClock::Start;
  bool Start(const TStepGrid& grid, TStepTick tick, TBetweenTicks between) override {
    Log.push_back(Prefix_ + "start " + std::to_string(grid.WholeMilliseconds()));
    ++Starts;
    Interval = grid.WholeMilliseconds();
    Grid = grid;
    if (Running) ++StrayCalls;
    if (!Playable(grid)) return false;
    Tick_ = std::move(tick);
    Between_ = std::move(between);
    Running = true;
    Serve();  // as the real clock serves what waited before it started
    return true;
  }
  bool Follow(TStepSchedule schedule, TScheduledTick tick, TBetweenTicks between, bool lateGoes = false) override {
    (void)lateGoes;
    Log.push_back(Prefix_ + "follow");
    ++Starts;
    if (Running) ++StrayCalls;
    Schedule = std::move(schedule);
    ScheduledTick_ = std::move(tick);
    Between_ = std::move(between);
    Running = true;
    Serve();
    return true;
  }
  void Stop() override {
    if (!Running) {
      ++StrayCalls;
      return;
    }
    Log.push_back(Prefix_ + "stop");
    Running = false;
    Tick_ = nullptr;
    Schedule = nullptr;
    ScheduledTick_ = nullptr;
    Between_ = nullptr;
    Due.reset();
  }
  // The real clock's thread runs its between-ticks work soon; this one at once.
  void Wake() override {
    ++Wakes;
    Serve();
  }
  // Periods of the running clock, each at the moment it is fired; a
  // following clock plays the step its schedule gives after now.
  void Fire(int times = 1) {
    for (int i = 0; i < times && Running; ++i) {
      if (Due && *Due <= TMessageClock::now()) Serve();
      if (ScheduledTick_) {
        if (const std::optional<TScheduledStep> step = Schedule(TMessageClock::now())) ScheduledTick_(*step);
      } else {
        Tick_(TMessageClock::now());
      }
    }
  }
  // The between-ticks work, as the clock runs it when its asked-for moment comes.
  void Serve() {
    if (Running && Between_) Due = Between_(TMessageClock::now());
  }

  TLog& Log;
  int Starts = 0;
  std::uint32_t Interval = 0;  // the last start's step in whole milliseconds
  TStepGrid Grid;
  bool Running = false;
  int StrayCalls = 0;
  int Wakes = 0;
  std::optional<TMessageTime> Due;  // when the between-ticks work asked to run next
  TStepSchedule Schedule;           // a following clock's

 private:
  const std::string Prefix_;
  TStepTick Tick_;
  TScheduledTick ScheduledTick_;
  TBetweenTicks Between_;
};

}  // namespace pulsimo::testing
