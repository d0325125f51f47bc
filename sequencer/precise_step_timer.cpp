// SPDX-License-Identifier: GPL-3.0-or-later
#include "sequencer/precise_step_timer.h"

#include <pthread.h>
#include <sched.h>
#include <sys/prctl.h>

#include <algorithm>
#include <memory>

#include "midi/send_time.h"

namespace pulsimo {

namespace {

using Clock = std::chrono::steady_clock;  // CLOCK_MONOTONIC

// A middle real-time priority: above every normal thread, while a tick, which
// lasts microseconds, keeps any higher audio thread waiting for no noticeable time.
constexpr int RealTimePriority = 40;

// The clock whose tick runs on this thread, so that Stop from inside a tick
// does not wait for itself.
thread_local const TPreciseStepTimer* TickingTimer = nullptr;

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

TPreciseStepTimer::~TPreciseStepTimer() {
  Stop();
  Join();
}

struct TPreciseStepTimer::TRun {
  TPreciseStepTimer* Timer;
  Clock::time_point Start;
  std::chrono::nanoseconds Interval;
  std::function<void()> Tick;
  bool RealTime;
};

void* TPreciseStepTimer::ThreadMain(void* arg) {
  std::unique_ptr<TRun> run(static_cast<TRun*>(arg));
  run->Timer->Run(run->Start, run->Interval, std::move(run->Tick), run->RealTime);
  return nullptr;
}

bool TPreciseStepTimer::Start(std::uint32_t intervalMs, std::function<void()> tick) {
  if (TickingTimer == this) return false;  // its own thread cannot be replaced from inside
  Stop();
  Join();
  if (intervalMs == 0 || intervalMs > MaxStepIntervalMs || !tick) return false;
  {
    std::lock_guard g(Lock);
    Stopping_ = false;
    RealTime_ = false;
  }
  // The grid is counted from the call, not from when the thread first runs.
  auto run = std::make_unique<TRun>(
      TRun{this, Clock::now(), std::chrono::milliseconds(intervalMs), std::move(tick), true});
  if (CreateRealTimeThread(Thread_, &TPreciseStepTimer::ThreadMain, run.get())) {
    run.release();
  } else {
    run->RealTime = false;
    if (pthread_create(&Thread_, nullptr, &TPreciseStepTimer::ThreadMain, run.get()) != 0) return false;
    run.release();
  }
  Joinable_ = true;
  return true;
}

void TPreciseStepTimer::Stop() {
  {
    std::lock_guard g(Lock);
    Stopping_ = true;
  }
  Wake_.notify_all();
  // From inside a tick: no further tick starts, and the thread is joined later.
  if (TickingTimer == this) return;
  Join();
}

void TPreciseStepTimer::Join() {
  if (Joinable_ && !pthread_equal(Thread_, pthread_self())) {
    pthread_join(Thread_, nullptr);
    Joinable_ = false;
  }
}

bool TPreciseStepTimer::RealTime() const {
  std::lock_guard g(Lock);
  return RealTime_;
}

void TPreciseStepTimer::Run(Clock::time_point start, std::chrono::nanoseconds interval, std::function<void()> tick,
                            bool realTime) {
  // Most users may not have real-time scheduling; the normal scheduler with the
  // smallest slack wakes within some tens of microseconds on an idle machine.
  if (!realTime) prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
  TickingTimer = this;
  std::unique_lock lock(Lock);
  RealTime_ = realTime;
  std::int64_t k = 1;
  while (!Wake_.wait_until(lock, start + k * interval, [this] { return Stopping_; })) {
    lock.unlock();
    {
      const TSendTimeScope on(start + k * interval);
      tick();
    }
    lock.lock();
    if (Stopping_) break;
    // The next grid point in the future: a tick late by more than an interval
    // is not followed by a burst of catch-up ticks.
    const Clock::duration elapsed = Clock::now() - start;
    k = std::max(k + 1, static_cast<std::int64_t>(elapsed / interval) + 1);
  }
  TickingTimer = nullptr;
}

}  // namespace pulsimo
