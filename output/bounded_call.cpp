// SPDX-License-Identifier: GPL-3.0-or-later
#include "output/bounded_call.h"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace pulsimo {

namespace {

// Runs a call on a detached thread while the caller waits on a flag both threads own, so the flag
// outlives whichever finishes first. A count kept beside it covers calls whose caller stopped
// waiting.
std::atomic<int> InFlight{0};

std::mutex KeptLock;
std::vector<std::shared_ptr<void>>& Kept() {
  static auto* kept = new std::vector<std::shared_ptr<void>>;  // never destroyed: threads may still use it
  return *kept;
}

}  // namespace

bool RunBounded(std::function<void()> call, std::chrono::milliseconds bound) {
  struct TDone {
    std::mutex Lock;
    std::condition_variable Changed;
    bool Done = false;
  };
  auto done = std::make_shared<TDone>();
  InFlight.fetch_add(1);
  try {
    std::thread([done, call = std::move(call)] {
      call();
      // Counted down before Done is set, so a caller that gets true no longer finds its own call
      // in the count.
      InFlight.fetch_sub(1);
      std::lock_guard g(done->Lock);
      done->Done = true;
      done->Changed.notify_all();
    }).detach();
  } catch (const std::system_error&) {
    // No thread started, so the count is taken back; call never ran.
    InFlight.fetch_sub(1);
    return false;
  }
  std::unique_lock lock(done->Lock);
  return done->Changed.wait_for(lock, bound, [&] { return done->Done; });
}

int BoundedCallsInFlight() { return InFlight.load(); }

void KeepForever(std::shared_ptr<void> object) {
  std::lock_guard g(KeptLock);
  Kept().push_back(std::move(object));
}

}  // namespace pulsimo
