// SPDX-License-Identifier: GPL-3.0-or-later
#include "output/combined_output_service.h"

#include <algorithm>
#include <utility>

namespace pulsimo {

// Lays the devices of several back ends end to end as one run of IDs and passes each call on to
// the back end concerned. DeviceCount saves a count per back end, and DeviceName and Open resolve
// IDs against those counts, so before the first listing no ID resolves. Open publishes the chosen
// back end's index in OpenBackEnd_, an atomic that the sends read without a lock and Close sets
// back to -1.
TCombinedOutputService::TCombinedOutputService(std::vector<std::unique_ptr<IMidiOutputService>> backEnds)
    : BackEnds_(std::move(backEnds)), Counts_(BackEnds_.size(), 0) {}

TCombinedOutputService::~TCombinedOutputService() {
  // Reset one by one because a vector promises no order in which it destroys its elements.
  for (std::unique_ptr<IMidiOutputService>& backEnd : BackEnds_) backEnd.reset();
}

std::chrono::nanoseconds TCombinedOutputService::Lead() const {
  std::chrono::nanoseconds lead = std::chrono::nanoseconds::zero();
  for (const std::unique_ptr<IMidiOutputService>& backEnd : BackEnds_) lead = std::max(lead, backEnd->Lead());
  return lead;
}

void TCombinedOutputService::DropLaterThan(std::chrono::nanoseconds limit) {
  for (std::unique_ptr<IMidiOutputService>& backEnd : BackEnds_) backEnd->DropLaterThan(limit);
}

int TCombinedOutputService::DeviceCount() {
  int total = 0;
  for (std::size_t i = 0; i < BackEnds_.size(); ++i) {
    // A negative count is taken as 0, or it would shift the IDs of the back ends after it.
    Counts_[i] = std::max(0, BackEnds_[i]->DeviceCount());
    total += Counts_[i];
  }
  return total;
}

// With counts {2, 0, 3}, id 3 becomes 1, passes the empty back end and gives index 2, local 1; id
// 5 runs off the end. On -1, local is left untouched.
int TCombinedOutputService::BackEndOf(int id, int& local) const {
  if (id < 0) return -1;
  for (std::size_t i = 0; i < Counts_.size(); ++i) {
    if (id < Counts_[i]) {
      local = id;
      return static_cast<int>(i);
    }
    id -= Counts_[i];
  }
  return -1;
}

std::optional<std::string> TCombinedOutputService::DeviceName(int id) {
  int local = 0;
  const int b = BackEndOf(id, local);
  if (b < 0) return std::nullopt;
  return BackEnds_[static_cast<std::size_t>(b)]->DeviceName(local);
}

TOpenResult TCombinedOutputService::Open(int id) {
  Close();
  int local = 0;
  const int b = BackEndOf(id, local);
  if (b < 0) return NotOpened({});
  TOpenResult opened = BackEnds_[static_cast<std::size_t>(b)]->Open(local);
  // Stored only on success: after a failed open the index stays -1.
  if (opened) OpenBackEnd_.store(b, std::memory_order_release);
  return opened;
}

void TCombinedOutputService::Close() {
  // The index is cleared before the back end closes, and a second Close finds -1 and does nothing.
  const int b = OpenBackEnd_.exchange(-1, std::memory_order_acq_rel);
  if (b >= 0) BackEnds_[static_cast<std::size_t>(b)]->Close();
}

// The open back end gets every send, and so does every other back end whose
// own port carries the stream whichever device is chosen.
template <class TSend>
void TCombinedOutputService::ToEach(TSend send) {
  const int open = OpenBackEnd_.load(std::memory_order_acquire);
  // With no device open, even the back ends that carry every send get nothing.
  if (open < 0) return;
  for (std::size_t i = 0; i < BackEnds_.size(); ++i)
    if (static_cast<int>(i) == open || BackEnds_[i]->CarriesEverySend()) send(*BackEnds_[i]);
}

void TCombinedOutputService::Send(TMessageTime at, std::span<const std::uint8_t> bytes) {
  ToEach([at, bytes](IMidiOutputService& b) { b.Send(at, bytes); });
}

void TCombinedOutputService::Reset() {
  ToEach([](IMidiOutputService& b) { b.Reset(); });
}

TOutputHealth TCombinedOutputService::Health() {
  // What every back end lost, the chosen device's and the program's own
  // ports' alike, kept after a close; lost is the open device's.
  const int open = OpenBackEnd_.load(std::memory_order_acquire);
  TOutputHealth health;
  for (std::size_t i = 0; i < BackEnds_.size(); ++i) {
    const TOutputHealth h = BackEnds_[i]->Health();
    health.Dropped += h.Dropped;
    health.Late += h.Late;
    health.Xruns += h.Xruns;
    health.InOverruns += h.InOverruns;
    if (static_cast<int>(i) == open) health.Lost = h.Lost;
  }
  return health;
}

bool TCombinedOutputService::Rejoin() {
  bool joined = false;
  // Rejoin stands left of the || so that one success does not skip the back ends after it.
  for (const auto& backEnd : BackEnds_) joined = backEnd->Rejoin() || joined;
  return joined;
}

}  // namespace pulsimo
