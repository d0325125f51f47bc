// SPDX-License-Identifier: GPL-3.0-or-later
#include "output/alsa/alsa_output_service.h"

#include <alsa/asoundlib.h>

#include <RtMidi.h>

#include <atomic>
#include <iostream>
#include <mutex>
#include <streambuf>
#include <string>
#include <vector>

#include "core/translation.h"
#include "output/alsa/alsa_port_name.h"
#include "output/alsa/alsa_sequencer.h"
#include "output/alsa/quiet_alsa.h"

namespace pulsimo {

namespace {

class TAlsaOutputService : public IMidiOutputService {
 public:
  int DeviceCount() override {
    if (!Connect()) return 0;
    Ports_.clear();
    const unsigned n = Out_->getPortCount();
    for (unsigned i = 0; i < n; ++i) {
      Failed_ = false;
      std::string full = Out_->getPortName(i);
      Ports_.push_back({full, Failed_ || full.empty() ? std::string() : StableAlsaPortName(full)});
    }
    return static_cast<int>(Ports_.size());
  }

  std::optional<std::string> DeviceName(int id) override {
    if (id < 0 || id >= static_cast<int>(Ports_.size()) || Ports_[static_cast<std::size_t>(id)].Name.empty())
      return std::nullopt;
    return Ports_[static_cast<std::size_t>(id)].Name;
  }

  TOpenResult Open(int id) override {
    Close();
    if (!Out_ || id < 0 || id >= static_cast<int>(Ports_.size()))
      return NotOpened(_("the ALSA sequencer cannot be reached"));
    // Port numbers shift when ports come or go; the full name, numbers
    // included, is unique within the run.
    const std::string& wanted = Ports_[static_cast<std::size_t>(id)].FullName;
    const unsigned n = Out_->getPortCount();
    for (unsigned i = 0; i < n; ++i) {
      if (Out_->getPortName(i) != wanted) continue;
      Failed_ = false;
      Out_->openPort(i, "Pulsimo");
      if (Failed_ || !Out_->isPortOpen()) {
        Out_->closePort();
        std::lock_guard lock(ErrorMutex_);
        return NotOpened(LastError_.empty() ? _("the ALSA sequencer refused the connection") : LastError_);
      }
      IsOpen_.store(true, std::memory_order_release);
      return Opened();
    }
    return NotOpened(_("the port is no longer there"));
  }

  void Close() override {
    if (!IsOpen_.exchange(false, std::memory_order_acq_rel)) return;
    Out_->closePort();
  }

  // The sequencer's ports take a message as it comes: it goes out at once.
  void Send(TMessageTime, std::span<const std::uint8_t> bytes) override { SendNow(bytes.data(), bytes.size()); }

  bool CarriesEverySend() const override { return VirtualOpen_.load(std::memory_order_acquire); }

 private:
  // To the open device, and to the program's own port whoever is connected to it.
  void SendNow(const unsigned char* bytes, std::size_t size) {
    if (size == 0) return;
    if (IsOpen_.load(std::memory_order_acquire)) Out_->sendMessage(bytes, size);
    if (VirtualOpen_.load(std::memory_order_acquire)) Virtual_->sendMessage(bytes, size);
  }

  struct TPort {
    std::string FullName;
    std::string Name;  // empty when the port could not be named
  };

  static void OnError(RtMidiError::Type, const std::string& text, void* self) {
    auto* service = static_cast<TAlsaOutputService*>(self);
    service->Failed_ = true;
    std::lock_guard lock(service->ErrorMutex_);
    service->LastError_ = text;
  }

  bool Connect() {
    if (Out_) return true;
    if (Tried_) return false;
    Tried_ = true;
    // ALSA's own messages go to its error handler; the program prints nothing.
    QuietAlsa();
    if (!AlsaSequencerPresent()) return false;
    try {
      TQuietStandardError quiet;
      Out_ = std::make_unique<RtMidiOut>(RtMidi::LINUX_ALSA, "Pulsimo Device");
    } catch (const RtMidiError&) {
      return false;
    }
    Out_->setErrorCallback(&TAlsaOutputService::OnError, this);
    // "Pulsimo:out", the program's own port: it carries the stream whichever
    // device is chosen, for whoever connects to it.
    try {
      TQuietStandardError quiet;
      Virtual_ = std::make_unique<RtMidiOut>(RtMidi::LINUX_ALSA, "Pulsimo");
      Virtual_->setErrorCallback(&TAlsaOutputService::OnError, this);
      Failed_ = false;
      Virtual_->openVirtualPort("out");
      VirtualOpen_.store(!Failed_, std::memory_order_release);
    } catch (const RtMidiError&) {
      Virtual_.reset();
    }
    return true;
  }

  std::unique_ptr<RtMidiOut> Out_;      // opens the chosen device
  std::unique_ptr<RtMidiOut> Virtual_;  // the program's own port
  bool Tried_ = false;
  // Set by RtMidi's error callback, on the thread of the failing call.
  std::atomic<bool> Failed_{false};
  std::mutex ErrorMutex_;  // guards LastError_
  std::string LastError_;  // RtMidi's text of the last failure
  // User-interface thread only.
  std::vector<TPort> Ports_;
  // Written on the user-interface thread while no tick can send; read by the sends.
  std::atomic<bool> IsOpen_{false};
  // Set once at the first listing, before any tick can send.
  std::atomic<bool> VirtualOpen_{false};
};

}  // namespace

std::unique_ptr<IMidiOutputService> MakeAlsaOutputService() { return std::make_unique<TAlsaOutputService>(); }

}  // namespace pulsimo
