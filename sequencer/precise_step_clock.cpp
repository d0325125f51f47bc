// SPDX-License-Identifier: GPL-3.0-or-later
#include "sequencer/precise_step_clock.h"

#include <pthread.h>
#include <sched.h>
#include <sys/prctl.h>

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
  std::chrono::nanoseconds Interval;
  TStepTick Tick;
  TBetweenTicks Between;
  bool RealTime;
};

void* TPreciseStepClock::ThreadMain(void* arg) {
  std::unique_ptr<TRun> run(static_cast<TRun*>(arg));
  run->Clock->Run(run->Start, run->Interval, std::move(run->Tick), std::move(run->Between), run->RealTime);
  return nullptr;
}

bool TPreciseStepClock::Start(std::uint32_t intervalMs, TStepTick tick, TBetweenTicks between) {
  if (TickingClock == this) return false;  // its own thread cannot be replaced from inside
  Stop();
  Join();
  if (intervalMs == 0 || intervalMs > MaxStepIntervalMs || !tick) return false;
  {
    std::lock_guard g(Lock);
    Stopping_ = false;
    Woken_ = false;
    RealTime_ = false;
  }
  // The grid is counted from the call, not from when the thread first runs.
  auto run = std::make_unique<TRun>(
      TRun{this, Clock::now(), std::chrono::milliseconds(intervalMs), std::move(tick), std::move(between), true});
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

void TPreciseStepClock::Stop() {
  {
    std::lock_guard g(Lock);
    Stopping_ = true;
  }
  Wake_.notify_all();
  // From inside a tick: no further tick starts, and the thread is joined later.
  if (TickingClock == this) return;
  Join();
}

void TPreciseStepClock::Wake() {
  {
    std::lock_guard g(Lock);
    Woken_ = true;
  }
  Wake_.notify_all();
}

void TPreciseStepClock::Join() {
  if (Joinable_ && !pthread_equal(Thread_, pthread_self())) {
    pthread_join(Thread_, nullptr);
    Joinable_ = false;
  }
}

bool TPreciseStepClock::RealTime() const {
  std::lock_guard g(Lock);
  return RealTime_;
}

void TPreciseStepClock::Run(Clock::time_point start, std::chrono::nanoseconds interval, TStepTick tick,
                            TBetweenTicks between, bool realTime) {
  // Most users may not have real-time scheduling; the normal scheduler with the
  // smallest slack wakes within some tens of microseconds on an idle machine.
  if (!realTime) prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
  TickingClock = this;
  std::unique_lock lock(Lock);
  RealTime_ = realTime;
  std::int64_t k = 1;
  // Whatever waited for the clock before it started is served first.
  bool serve = static_cast<bool>(between);
  std::optional<Clock::time_point> due;
  while (!Stopping_) {
    if (serve) {
      lock.unlock();
      due = between(Clock::now());
      lock.lock();
      if (Stopping_) break;
    }
    const Clock::time_point grid = start + k * interval;
    const Clock::time_point until = due && *due < grid ? *due : grid;
    bool woken = false;
    if (Wake_.wait_until(lock, until, [this] { return Stopping_ || Woken_; })) {
      if (Stopping_) break;
      woken = std::exchange(Woken_, false);
    }
    const Clock::time_point now = Clock::now();
    serve = between && (woken || now < grid || (due && *due <= now));
    if (now < grid) continue;
    // Work due with the tick goes first, so it never lands inside the tick's burst.
    if (serve) {
      lock.unlock();
      due = between(now);
      lock.lock();
      serve = false;
      if (Stopping_) break;
    }
    lock.unlock();
    tick(grid);
    lock.lock();
    // The next grid point in the future: a tick late by more than an interval
    // is not followed by a burst of catch-up ticks.
    const Clock::duration elapsed = Clock::now() - start;
    k = std::max(k + 1, static_cast<std::int64_t>(elapsed / interval) + 1);
  }
  TickingClock = nullptr;
}

}  // namespace pulsimo
