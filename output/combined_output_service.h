// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <atomic>
#include <memory>
#include <vector>

#include "output/output_service.h"

namespace pulsimo {

// Several back ends as one service: their devices one list after the other,
// in the order the back ends were given. What is sent goes to the open
// device, and also to each other back end that carries every send on a port
// of the program's own (JACK's "Pulsimo:out", ALSA's virtual port).
//
// Health adds up what every back end met (a message lost on the program's own
// port counts as much as one lost on the device), and stays after a close.
//
// Device IDs refer to the listing made by the latest DeviceCount(); each back
// end keeps its own listing from that call, so IDs stay put until the next.
//
// Threads: as IMidiOutputService. Which back end is open changes on the
// user-interface thread only, while no tick can send.
class TCombinedOutputService : public IMidiOutputService {
 public:
  explicit TCombinedOutputService(std::vector<std::unique_ptr<IMidiOutputService>> backEnds);
  // The back ends go in their order, first to last: a later one may serve an
  // earlier one (the JACK client renders the synth).
  ~TCombinedOutputService() override;
  void DropLaterThan(std::chrono::nanoseconds limit) override;
  // The longest any back end asks for.
  std::chrono::nanoseconds Lead() const override;

  int DeviceCount() override;
  std::optional<std::string> DeviceName(int id) override;
  TOpenResult Open(int id) override;
  void Close() override;
  void Send(TMessageTime at, std::span<const std::uint8_t> bytes) override;
  void Reset() override;
  TOutputHealth Health() override;
  bool Rejoin() override;

 private:
  // The back end that owns id, and the id within it; -1 when none does.
  int BackEndOf(int id, int& local) const;
  template <class TSend>
  void ToEach(TSend send);

  std::vector<std::unique_ptr<IMidiOutputService>> BackEnds_;
  // Device counts of the latest listing, one per back end. UI thread only.
  std::vector<int> Counts_;
  // Index of the back end holding the open device, or -1.
  std::atomic<int> OpenBackEnd_{-1};
};

}  // namespace pulsimo
