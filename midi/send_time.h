// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <chrono>
#include <optional>

namespace pulsimo {

// The moment the messages sent on this thread are meant for. While the step
// clock runs a tick it is the tick's grid point, so an output that can
// schedule (JACK) places a step's messages exactly, however late the tick ran;
// otherwise none, and messages are meant for the moment they are sent.
using TSendClock = std::chrono::steady_clock;

namespace detail {
inline thread_local std::optional<TSendClock::time_point> CurrentSendTime;
}

inline std::optional<TSendClock::time_point> SendTime() { return detail::CurrentSendTime; }

// Sets the send time for what this thread sends until the scope ends.
class TSendTimeScope {
 public:
  explicit TSendTimeScope(TSendClock::time_point at) : Saved_(detail::CurrentSendTime) {
    detail::CurrentSendTime = at;
  }
  ~TSendTimeScope() { detail::CurrentSendTime = Saved_; }
  TSendTimeScope(const TSendTimeScope&) = delete;
  TSendTimeScope& operator=(const TSendTimeScope&) = delete;

 private:
  std::optional<TSendClock::time_point> Saved_;
};

}  // namespace pulsimo
