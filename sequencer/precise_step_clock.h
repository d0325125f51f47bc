// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <pthread.h>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>

#include "sequencer/step_clock.h"

namespace pulsimo {

// The real step clock: one thread per running clock, waking at the absolute
// deadlines start + the grid's step k of the monotonic clock, each worked out
// from k, so no error builds up.
// Its thread is created with real-time scheduling where the system allows it,
// so even its first deadline is met on a busy machine; where refused (the
// usual case), it runs on the normal scheduler with the smallest timer slack.
// Each tick is given its grid point, so an output that schedules places the
// step's messages on the grid; with a lead, each deadline is that much
// before its grid point. A tick that comes more
// than an interval late runs once; the next deadline is the next grid point in
// the future, never a burst of catch-up ticks.
//
// Stop called from inside a tick (on the clock's own thread) does not wait for
// itself: it marks the clock stopped, returns, and no further tick starts; the
// thread ends after the tick returns and is joined by the next Start, Stop or
// the destructor. Start from inside a tick is refused (returns false).
//
// The clock's thread shares no lock with any other: Wake and Stop set a flag
// and wake it through a futex it alone waits on, so a real-time clock never
// waits for the thread that woke it.
class TPreciseStepClock : public IStepClock {
 public:
  TPreciseStepClock() = default;
  ~TPreciseStepClock() override;
  TPreciseStepClock(const TPreciseStepClock&) = delete;
  TPreciseStepClock& operator=(const TPreciseStepClock&) = delete;

  using IStepClock::Start;
  bool Start(const TStepGrid& grid, TStepTick tick, TBetweenTicks between) override;
  // Asks the schedule again at least every FollowLookMs while it waits.
  bool Follow(TStepSchedule schedule, TScheduledTick tick, TBetweenTicks between, bool lateGoes = false) override;
  static constexpr int FollowLookMs = 5;
  void SetLead(std::chrono::nanoseconds lead) override { Lead_ = lead; }
  void Stop() override;
  void Wake() override;

  // Whether the running clock's thread got SCHED_FIFO (for the benchmark and diagnostics).
  bool RealTime() const;

 private:
  struct TRun;
  static void* ThreadMain(void* run);
  bool Launch(std::unique_ptr<TRun> run);
  void Run(std::chrono::steady_clock::time_point start, TStepGrid grid, TStepTick tick, TBetweenTicks between,
           bool realTime, std::chrono::nanoseconds lead);
  void RunFollowing(std::chrono::steady_clock::time_point start, TStepSchedule schedule, TScheduledTick tick,
                    TBetweenTicks between, bool realTime, bool lateGoes, std::chrono::nanoseconds lead);
  void Join();

  // Sets the flags' news to the clock's thread: it waits on Signal_ until a deadline.
  void Signal();
  // Waits until the absolute moment until, or until signalled after seen was read.
  void WaitUntil(std::chrono::steady_clock::time_point until, std::uint32_t seen);

  // Written by Stop and Wake on any thread, read and cleared by the clock's thread.
  std::atomic<bool> Stopping_{false};
  std::atomic<bool> Woken_{false};
  std::atomic<std::uint32_t> Signal_{0};  // the futex word: counts signals
  std::atomic<bool> RealTime_{false};     // written by the clock's thread
  // Owned by the controlling thread.
  pthread_t Thread_{};
  bool Joinable_ = false;
  std::chrono::nanoseconds Lead_{};
};

}  // namespace pulsimo
