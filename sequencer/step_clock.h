// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <utility>

#include "output/midi_output.h"
#include "sequencer/step_grid.h"

namespace pulsimo {

// The longest period a step clock accepts, as the multimedia timer it stands in
// for: a negative tempo's wrapped interval starts no clock.
inline constexpr std::uint32_t MaxStepIntervalMs = 1000000;

// What a step clock calls at each of its grid points, with that grid point:
// the moment the step's messages are meant for, however late the tick runs.
using TStepTick = std::function<void(TMessageTime gridPoint)>;

// What a step clock runs between its ticks, on its own thread, with the
// moment it runs: once at the start, whenever woken, and at the moment it
// last asked for, which it returns (none: nothing to wait for).
using TBetweenTicks = std::function<std::optional<TMessageTime>(TMessageTime now)>;

// A step to play where something outside lays the steps (the JACK
// transport): its moment, which of the pattern's steps (0..15), and how long
// a step lasts there.
struct TScheduledStep {
  TMessageTime At{};
  int Step = 0;
  std::chrono::nanoseconds Interval{};
  std::int64_t Count = 0;  // which step of its grid, where the grid counts them
};
// What a following clock asks for the next step: the first whose moment
// comes after after (the last one played, or the start); none while there is none.
using TStepSchedule = std::function<std::optional<TScheduledStep>(TMessageTime after)>;
using TScheduledTick = std::function<void(const TScheduledStep& step)>;

// A periodic step clock: calls the tick on a thread of its own at the grid's
// points, first one step after Start. Ticks never overlap; a tick must not throw.
//
// Threads: Start and Stop are called from one controlling thread (the
// user-interface thread), never from inside a tick unless the implementation
// says otherwise.
class IStepClock {
 public:
  virtual ~IStepClock() = default;
  // Starts the clock. False, and no clock, for a step under a millisecond or
  // above MaxStepIntervalMs, or when no clock can be started. Called only while stopped.
  virtual bool Start(const TStepGrid& grid, TStepTick tick, TBetweenTicks between) = 0;
  // A clock whose steps are whole milliseconds, and one with nothing to do between ticks.
  bool Start(std::uint32_t intervalMs, TStepTick tick, TBetweenTicks between) {
    return Start(TStepGrid::Milliseconds(intervalMs), std::move(tick), std::move(between));
  }
  bool Start(std::uint32_t intervalMs, TStepTick tick) { return Start(intervalMs, std::move(tick), nullptr); }
  // A clock that plays the steps schedule gives, each at its moment, asking
  // again as it waits so that a change of the schedule (a relocation) is
  // followed. A step more than its interval late is left out, never played
  // in a burst, unless lateGoes: then it goes, once, for an output that
  // leaves out and counts what comes too late. False where the clock cannot
  // follow. Called only while stopped.
  virtual bool Follow(TStepSchedule schedule, TScheduledTick tick, TBetweenTicks between, bool lateGoes = false) {
    (void)schedule, (void)tick, (void)between, (void)lateGoes;
    return false;
  }
  // Whether a clock can play the grid: a step of a millisecond at least, and at most MaxStepIntervalMs.
  static bool Playable(const TStepGrid& grid) {
    return grid.Valid() && grid.At(1) >= std::chrono::milliseconds(1) &&
           grid.At(1) <= std::chrono::milliseconds(MaxStepIntervalMs);
  }
  // From the next Start or Follow on, each tick runs lead before its grid
  // point and is still given the grid point: an output that places messages
  // on their moments with no delay of its own wants them that early. Called
  // only while stopped; clocks that cannot tick early ignore it.
  virtual void SetLead(std::chrono::nanoseconds lead) { (void)lead; }
  // Wakes the clock at once, waits for a tick in progress, and returns; after
  // that no tick runs and none will start. Does nothing when not started.
  virtual void Stop() = 0;
  // Has the running clock run its between-ticks work as soon as no tick
  // runs; from any thread, returning at once. Does nothing when not started.
  virtual void Wake() = 0;
};

}  // namespace pulsimo
