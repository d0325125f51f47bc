// SPDX-License-Identifier: GPL-3.0-or-later
#include "output/output_port.h"

namespace pulsimo {

// A device without a name is skipped and the rest keep their ids, so position in the list is not
// the Id: if device 1 of three has no name, the list holds Ids 0 and 2.
std::vector<TListedDevice> TMidiPort::ListDevices() {
  std::vector<TListedDevice> devices;
  const int n = Service_.DeviceCount();
  for (int id = 0; id < n; ++id)
    if (std::optional<std::string> name = Service_.DeviceName(id)) devices.push_back({id, std::move(*name)});
  return devices;
}

TOpenResult TMidiPort::Open(int id) {
  Sender_.Take();
  ChangedOnly_.Forget();
  TOpenResult opened = Service_.Open(id);
  // A failed open stores false here, so Send does nothing even if a device was held before.
  HoldsDevice_.store(opened.Opened, std::memory_order_release);
  return opened;
}

void TMidiPort::Close() {
  Sender_.Take();
  if (!HoldsDevice_.load(std::memory_order_acquire)) return;
  Service_.Close();
  ChangedOnly_.Forget();
  HoldsDevice_.store(false, std::memory_order_release);
}

void TMidiPort::Reset() {
  Sender_.Take();
  if (!HoldsDevice_.load(std::memory_order_acquire)) return;
  // The service resets the device without going through ChangedOnly_, whose memory of what was
  // sent would otherwise be stale.
  ChangedOnly_.Forget();
  Service_.Reset();
}

void TMidiPort::Send(TMessageTime at, std::span<const std::uint8_t> bytes) {
  Sender_.Take();
  if (HoldsDevice_.load(std::memory_order_acquire)) ChangedOnly_.Send(at, bytes);
}

}  // namespace pulsimo
