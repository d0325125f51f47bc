// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <chrono>
#include <functional>
#include <memory>

namespace pulsimo {

// Runs call on a thread of its own and waits for it at most bound; false when
// it did not return in time. What call uses must outlive it: it may still be
// running (in a frozen server's grip) long after.
bool RunBounded(std::function<void()> call, std::chrono::milliseconds bound);

// Calls of RunBounded still running, given up or not (tests wait for them
// after a frozen server wakes).
int BoundedCallsInFlight();

// Keeps what a given-up call may still use alive for the rest of the run.
void KeepForever(std::shared_ptr<void> object);

}  // namespace pulsimo
