// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <atomic>
#include <thread>

namespace pulsimo {

// A role that one thread at a time may act in: the one sender of the output
// port's messages, the one reader of the step tick's snapshot. The thread
// that acts in it takes it; the role is handed on by freeing it, by its
// holder or by whoever joined the thread that held it (Play hands the
// sender role to the clock's thread, Stop takes it back).
//
// Checked builds (debug and test builds) end the program at once, naming the
// role, when a second thread acts in a role another holds; in others the role
// costs nothing. Take never waits, locks or allocates, so the clock's and
// JACK's threads may take a role.
class TThreadRole {
 public:
  explicit TThreadRole(const char* name) : Name_(name) {}
  TThreadRole(const TThreadRole&) = delete;
  TThreadRole& operator=(const TThreadRole&) = delete;

#ifdef PULSIMO_CHECK_THREAD_ROLES
  // The calling thread acts in the role: it takes the role when free, keeps it
  // when it holds it already.
  void Take() {
    const std::thread::id self = std::this_thread::get_id();
    std::thread::id holder = Holder_.load(std::memory_order_acquire);
    if (holder == self) return;
    if (holder == std::thread::id() && Holder_.compare_exchange_strong(holder, self, std::memory_order_acq_rel)) return;
    Fail();
  }
  // No thread holds the role until one takes it.
  void Free() { Holder_.store(std::thread::id(), std::memory_order_release); }
  // Whether the calling thread holds the role.
  bool Held() const { return Holder_.load(std::memory_order_acquire) == std::this_thread::get_id(); }
#else
  void Take() {}
  void Free() {}
  bool Held() const { return true; }
#endif

  const char* Name() const { return Name_; }

 private:
  [[noreturn]] void Fail() const;

  const char* Name_;
#ifdef PULSIMO_CHECK_THREAD_ROLES
  std::atomic<std::thread::id> Holder_{};
#endif
};

}  // namespace pulsimo
