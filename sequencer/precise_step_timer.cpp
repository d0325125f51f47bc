#include "sequencer/precise_step_timer.h"

#include <pthread.h>
#include <sched.h>
#include <sys/prctl.h>

#include <algorithm>
#include <system_error>

namespace pulsimo {

namespace {

using Clock = std::chrono::steady_clock;  // CLOCK_MONOTONIC

// A middle real-time priority: above every normal thread, while a tick, which
// lasts microseconds, keeps any higher audio thread waiting for no noticeable time.
constexpr int RealTimePriority = 40;

// The clock whose tick runs on this thread, so that Stop from inside a tick
// does not wait for itself.
thread_local const TPreciseStepTimer* TickingTimer = nullptr;

bool AskForRealTime() {
  sched_param param{};
  param.sched_priority = RealTimePriority;
  const bool granted = pthread_setschedparam(pthread_self(), SCHED_FIFO, &param) == 0;
  // Most users may not have real-time scheduling; the normal scheduler with the
  // smallest slack wakes within some tens of microseconds on an idle machine.
  if (!granted) prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
  return granted;
}

}  // namespace

TPreciseStepTimer::~TPreciseStepTimer() {
  Stop();
  Join();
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
  const Clock::time_point start = Clock::now();
  try {
    Thread_ = std::thread(&TPreciseStepTimer::Run, this, start, std::chrono::milliseconds(intervalMs),
                          std::move(tick));
  } catch (const std::system_error&) {
    return false;
  }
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
  if (Thread_.joinable() && Thread_.get_id() != std::this_thread::get_id()) Thread_.join();
}

bool TPreciseStepTimer::RealTime() const {
  std::lock_guard g(Lock);
  return RealTime_;
}

void TPreciseStepTimer::Run(Clock::time_point start, std::chrono::nanoseconds interval, std::function<void()> tick) {
  const bool realTime = AskForRealTime();
  TickingTimer = this;
  std::unique_lock lock(Lock);
  RealTime_ = realTime;
  std::int64_t k = 1;
  while (!Wake_.wait_until(lock, start + k * interval, [this] { return Stopping_; })) {
    lock.unlock();
    tick();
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
