// SPDX-License-Identifier: GPL-3.0-or-later
#include "sequencer/precise_step_clock.h"

#include <linux/futex.h>
#include <pthread.h>
#include <sched.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>

#include <algorithm>
#include <memory>
#include <utility>

namespace pulsimo {

namespace {

using Clock = TMessageClock;  // CLOCK_MONOTONIC

// A middle real-time priority: above every normal thread, while a tick, which
// lasts microseconds, keeps any higher audio thread waiting for no noticeable time.
constexpr int RealTimePriority = 40;

// The clock whose tick runs on this thread, so that Stop from inside a tick
// does not wait for itself.
thread_local const TPreciseStepClock* TickingClock = nullptr;

// A thread made with SCHED_FIFO from its start, or none when the system refuses.
bool CreateRealTimeThread(pthread_t& thread, void* (*main)(void*), void* arg) {
  pthread_attr_t attr;
  if (pthread_attr_init(&attr) != 0) return false;
  sched_param param{};
  param.sched_priority = RealTimePriority;
  const bool created = pthread_attr_setinheritsched(&attr, PTHREAD_EXPLICIT_SCHED) == 0 &&
                       pthread_attr_setschedpolicy(&attr, SCHED_FIFO) == 0 &&
                       pthread_attr_setschedparam(&attr, &param) == 0 && pthread_create(&thread, &attr, main, arg) == 0;
  pthread_attr_destroy(&attr);
  return created;
}

}  // namespace

TPreciseStepClock::~TPreciseStepClock() {
  Stop();
  Join();
}

struct TPreciseStepClock::TRun {
  TPreciseStepClock* Clock;
  Clock::time_point Start;
  TStepGrid Grid;
  TStepTick Tick;
  TBetweenTicks Between;
  bool RealTime;
  // A following clock's: the schedule and its tick.
  TStepSchedule Schedule = nullptr;
  TScheduledTick ScheduledTick = nullptr;
  bool LateGoes = false;
  std::chrono::nanoseconds Lead{};
};

void* TPreciseStepClock::ThreadMain(void* arg) {
  std::unique_ptr<TRun> run(static_cast<TRun*>(arg));
  if (run->Schedule)
    run->Clock->RunFollowing(run->Start, std::move(run->Schedule), std::move(run->ScheduledTick),
                             std::move(run->Between), run->RealTime, run->LateGoes, run->Lead);
  else
    run->Clock->Run(run->Start, run->Grid, std::move(run->Tick), std::move(run->Between), run->RealTime, run->Lead);
  return nullptr;
}

bool TPreciseStepClock::Start(const TStepGrid& grid, TStepTick tick, TBetweenTicks between) {
  if (TickingClock == this) return false;  // its own thread cannot be replaced from inside
  Stop();
  Join();
  if (!Playable(grid) || !tick) return false;
  // The grid is counted from the call, not from when the thread first runs.
  return Launch(std::make_unique<TRun>(TRun{this, Clock::now(), grid, std::move(tick), std::move(between), true}));
}

bool TPreciseStepClock::Follow(TStepSchedule schedule, TScheduledTick tick, TBetweenTicks between, bool lateGoes) {
  if (TickingClock == this) return false;
  Stop();
  Join();
  if (!schedule || !tick) return false;
  auto run = std::make_unique<TRun>(TRun{this, Clock::now(), {}, nullptr, std::move(between), true});
  run->Schedule = std::move(schedule);
  run->ScheduledTick = std::move(tick);
  run->LateGoes = lateGoes;
  return Launch(std::move(run));
}

bool TPreciseStepClock::Launch(std::unique_ptr<TRun> run) {
  run->Lead = std::max(Lead_, std::chrono::nanoseconds::zero());
  Stopping_.store(false, std::memory_order_relaxed);
  Woken_.store(false, std::memory_order_relaxed);
  RealTime_.store(false, std::memory_order_relaxed);
  if (CreateRealTimeThread(Thread_, &TPreciseStepClock::ThreadMain, run.get())) {
    run.release();
  } else {
    run->RealTime = false;
    if (pthread_create(&Thread_, nullptr, &TPreciseStepClock::ThreadMain, run.get()) != 0) return false;
    run.release();
  }
  Joinable_ = true;
  return true;
}

void TPreciseStepClock::Signal() {
  Signal_.fetch_add(1, std::memory_order_seq_cst);
  syscall(SYS_futex, reinterpret_cast<std::uint32_t*>(&Signal_), FUTEX_WAKE_PRIVATE, 1, nullptr, nullptr, 0);
}

void TPreciseStepClock::WaitUntil(Clock::time_point until, std::uint32_t seen) {
  const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(until.time_since_epoch()).count();
  if (ns <= 0) return;
  const timespec deadline{static_cast<time_t>(ns / 1'000'000'000), static_cast<long>(ns % 1'000'000'000)};
  // An absolute deadline on CLOCK_MONOTONIC, the steady clock's; returns at
  // once when a signal came since seen was read. An interruption only wakes
  // early, which the caller sees as the deadline not yet reached.
  syscall(SYS_futex, reinterpret_cast<std::uint32_t*>(&Signal_), FUTEX_WAIT_BITSET_PRIVATE, seen, &deadline, nullptr,
          FUTEX_BITSET_MATCH_ANY);
}

void TPreciseStepClock::Stop() {
  Stopping_.store(true, std::memory_order_seq_cst);
  Signal();
  // From inside a tick: no further tick starts, and the thread is joined later.
  if (TickingClock == this) return;
  Join();
}

void TPreciseStepClock::Wake() {
  Woken_.store(true, std::memory_order_seq_cst);
  Signal();
}

void TPreciseStepClock::Join() {
  if (Joinable_ && !pthread_equal(Thread_, pthread_self())) {
    pthread_join(Thread_, nullptr);
    Joinable_ = false;
  }
}

bool TPreciseStepClock::RealTime() const { return RealTime_.load(std::memory_order_relaxed); }

void TPreciseStepClock::Run(Clock::time_point start, TStepGrid grid, TStepTick tick, TBetweenTicks between,
                            bool realTime, std::chrono::nanoseconds lead) {
  // Most users may not have real-time scheduling; the normal scheduler with the
  // smallest slack wakes within some tens of microseconds on an idle machine.
  if (!realTime) prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
  TickingClock = this;
  RealTime_.store(realTime, std::memory_order_relaxed);
  const auto stopping = [this] { return Stopping_.load(std::memory_order_seq_cst); };
  std::int64_t k = 1;
  // Whatever waited for the clock before it started is served first.
  bool serve = static_cast<bool>(between);
  std::optional<Clock::time_point> due;
  while (!stopping()) {
    if (serve) {
      due = between(Clock::now());
      if (stopping()) break;
    }
    const Clock::time_point point = start + grid.At(k);
    const Clock::time_point handOn = point - lead;
    const Clock::time_point until = due && *due < handOn ? *due : handOn;
    // The signal's count is read before the flags, so a signal that comes
    // between them ends the wait at once.
    const std::uint32_t seen = Signal_.load(std::memory_order_seq_cst);
    if (!stopping() && !Woken_.load(std::memory_order_seq_cst)) WaitUntil(until, seen);
    if (stopping()) break;
    const bool woken = Woken_.exchange(false, std::memory_order_seq_cst);
    const Clock::time_point now = Clock::now();
    serve = between && (woken || now < handOn || (due && *due <= now));
    if (now < handOn) continue;
    // Work due with the tick goes first, so it never lands inside the tick's burst.
    if (serve) {
      due = between(now);
      serve = false;
      if (stopping()) break;
    }
    tick(point);
    // The next grid point in the future: a tick late by more than a step is
    // not followed by a burst of catch-up ticks.
    k = std::max(k + 1, grid.StepsIn(Clock::now() + lead - start) + 1);
  }
  TickingClock = nullptr;
}

void TPreciseStepClock::RunFollowing(Clock::time_point start, TStepSchedule schedule, TScheduledTick tick,
                                     TBetweenTicks between, bool realTime, bool lateGoes,
                                     std::chrono::nanoseconds lead) {
  if (!realTime) prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
  TickingClock = this;
  RealTime_.store(realTime, std::memory_order_relaxed);
  const auto stopping = [this] { return Stopping_.load(std::memory_order_seq_cst); };
  const auto look = std::chrono::milliseconds(FollowLookMs);
  Clock::time_point after = start;
  bool serve = static_cast<bool>(between);
  std::optional<Clock::time_point> due;
  while (!stopping()) {
    if (serve) {
      due = between(Clock::now());
      serve = false;
      if (stopping()) break;
    }
    const Clock::time_point now = Clock::now();
    const std::optional<TScheduledStep> next = schedule(after);
    if (next && next->At - lead <= now) {
      if (!lateGoes && now - next->At > next->Interval) {
        after = next->At;  // too late to be a step: left out
        continue;
      }
      if (due && *due <= now) {
        due = between(now);
        if (stopping()) break;
      }
      tick(*next);
      after = next->At;
      continue;
    }
    // The schedule is asked again before long: the transport may move.
    Clock::time_point until = now + look;
    if (next && next->At - lead < until) until = next->At - lead;
    if (due && *due < until) until = *due;
    const std::uint32_t seen = Signal_.load(std::memory_order_seq_cst);
    if (!stopping() && !Woken_.load(std::memory_order_seq_cst)) WaitUntil(until, seen);
    if (stopping()) break;
    const bool woken = Woken_.exchange(false, std::memory_order_seq_cst);
    serve = between && (woken || (due && *due <= Clock::now()));
  }
  TickingClock = nullptr;
}

}  // namespace pulsimo
