// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/thread_role.h"
#include "output/changed_only_output.h"
#include "output/output_service.h"

namespace pulsimo {

// A device as the system's output service lists it.
struct TListedDevice {
  int Id;
  std::string Name;
};

// The one MIDI output port: the devices it offers, the one device it holds,
// and the sends to it. Every message of the program leaves through it.
//
// Threads: one thread at a time sends, opens, closes and resets: the holder
// of Sender(), which every one of them takes. It is the user-interface
// thread's (or a command-line tool's one thread) while stopped, and the step
// clock's from Play to Stop, which hand it on; only Open and Close change the
// device held.
class TMidiPort : public IMidiOutput {
 public:
  explicit TMidiPort(IMidiOutputService& service) : Service_(service), ChangedOnly_(service) {}

  // The service's devices, numbered from 0; a device that cannot be asked has no name.
  int DeviceCount() { return Service_.DeviceCount(); }
  std::optional<std::string> DeviceName(int id) { return Service_.DeviceName(id); }
  // Every device that can be named, in the service's order.
  std::vector<TListedDevice> ListDevices();

  // Opens device id; when it cannot be opened, no device is held and the result says why.
  TOpenResult Open(int id);
  // Closes the device held; nothing held: does nothing.
  void Close();
  // Silences every note of the device held; nothing held: does nothing.
  void Reset();
  // How the output has fared; on the user-interface thread.
  TOutputHealth Health() { return Service_.Health(); }
  // The program's own ports back with a server that returned; true when one
  // joined now. On the user-interface thread; it sends nothing.
  bool Rejoin() { return Service_.Rejoin(); }
  // Whether the port holds a device.
  bool HoldsDevice() const { return HoldsDevice_.load(std::memory_order_acquire); }

  // To the device held; nothing held: does nothing.
  void Send(TMessageTime at, std::span<const std::uint8_t> bytes) override;
  void DropLaterThan(std::chrono::nanoseconds limit) override { Service_.DropLaterThan(limit); }
  std::chrono::nanoseconds Lead() const override { return Service_.Lead(); }

  // Each hit's kit, NRPNs and volume only when they differ from what this
  // device was last sent (for 5-pin MIDI); off at first. Any thread.
  void SetChangedOnly(bool on) { ChangedOnly_.SetEnabled(on); }
  bool ChangedOnly() const { return ChangedOnly_.Enabled(); }
  // The next hit sends everything again (Stop: the device may have been
  // switched off meanwhile). Any thread.
  void ForgetSent() { ChangedOnly_.Forget(); }

  // The one thread that may send at a time; handed on by whoever starts and stops the sending thread.
  TThreadRole& Sender() { return Sender_; }

 private:
  TThreadRole Sender_{"sender of the output port's messages"};
  IMidiOutputService& Service_;
  // Every send goes through it; it forgets what was sent when the device
  // changes or is reset.
  TChangedOnlyOutput ChangedOnly_;
  // Written by Open and Close only, while no tick can run; read by the sends
  // on either thread.
  std::atomic<bool> HoldsDevice_{false};
};

}  // namespace pulsimo
