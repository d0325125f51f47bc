#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>

#include "sequencer/step_timer.h"

namespace pulsimo {

// The real step clock: one thread per running clock, waking at the absolute
// deadlines start + k × interval of the monotonic clock, so no error builds up.
// It asks for real-time scheduling and, when refused (the usual case), runs on
// the normal scheduler with the smallest timer slack. A tick that comes more
// than an interval late runs once; the next deadline is the next grid point in
// the future, never a burst of catch-up ticks.
//
// Stop called from inside a tick (on the clock's own thread) does not wait for
// itself: it marks the clock stopped, returns, and no further tick starts; the
// thread ends after the tick returns and is joined by the next Start, Stop or
// the destructor. Start from inside a tick is refused (returns false).
class TPreciseStepTimer : public IStepTimer {
 public:
  TPreciseStepTimer() = default;
  ~TPreciseStepTimer() override;
  TPreciseStepTimer(const TPreciseStepTimer&) = delete;
  TPreciseStepTimer& operator=(const TPreciseStepTimer&) = delete;

  bool Start(std::uint32_t intervalMs, std::function<void()> tick) override;
  void Stop() override;

  // Whether the running clock's thread got SCHED_FIFO (for the benchmark and diagnostics).
  bool RealTime() const;

 private:
  void Run(std::chrono::steady_clock::time_point start, std::chrono::nanoseconds interval,
           std::function<void()> tick);
  void Join();

  // Guards Stopping_ and RealTime_; the clock thread waits on Wake_ under it.
  mutable std::mutex Lock;
  std::condition_variable Wake_;
  bool Stopping_ = false;
  bool RealTime_ = false;
  // Owned by the controlling thread.
  std::thread Thread_;
};

}  // namespace pulsimo
