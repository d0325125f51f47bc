// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <atomic>
#include <cstdint>

#include "core/drum_pattern.h"
#include "output/midi_output.h"

namespace pulsimo {

// Sends a hit's kit (with its bank select), NRPNs and volume on to the next
// output only when they differ from what it last sent there, so a burst fits a 5-pin MIDI cable:
// a repeated hit is its note-on alone. Switched off, every message passes.
// What was sent is forgotten at a GS Reset or any other exclusive message,
// All Sound Off, Reset All Controllers, All Notes Off, a kit change and
// Forget (Stop, a device switch), so the device is never assumed to hold a
// value it may have lost.
//
// Threads: Send runs on one thread at a time (the step clock's, or the
// user-interface thread while no tick can send), which alone owns what was
// sent; it neither waits nor allocates. SetEnabled and Forget may run on any
// thread: they only raise a flag the next Send reads.
class TChangedOnlyOutput : public IMidiOutput {
 public:
  explicit TChangedOnlyOutput(IMidiOutput& next) : Next_(next) {}

  void SetEnabled(bool on);
  bool Enabled() const { return Enabled_.load(std::memory_order_relaxed); }
  void Forget() { ForgetRequests_.fetch_add(1, std::memory_order_release); }

  void Send(TMessageTime at, std::span<const std::uint8_t> bytes) override;

 private:
  static constexpr std::int16_t Unknown = -1;
  struct THeld {
    bool Held = false;
    TMessageTime At{};
    std::uint8_t Value = 0;
  };

  void ForgetAll();
  void SendHeld();
  void Pass(TMessageTime at, std::span<const std::uint8_t> bytes) { Next_.Send(at, bytes); }
  void DataEntry(TMessageTime at, std::span<const std::uint8_t> bytes, int value);

  IMidiOutput& Next_;
  std::atomic<bool> Enabled_{false};
  std::atomic<std::uint32_t> ForgetRequests_{0};

  // The sender's thread only.
  std::uint32_t ForgotAt_ = 0;
  std::int16_t Program_ = Unknown;
  std::int16_t Volume_ = Unknown;
  // By note, the drum NRPNs 14h to 1Fh (GS's six and XG's eleven among them).
  static constexpr int FirstDrumNrpn = 0x14, DrumNrpnSlots = 12;
  std::array<std::array<std::int16_t, DrumNrpnSlots>, 128> Params_{};
  std::int16_t BankMsb_ = Unknown;  // an XG kit's bank select
  std::int16_t BankLsb_ = Unknown;
  // The NRPN the device has selected, as last sent; and one being selected,
  // held back until its data entry shows whether it is needed.
  std::int16_t SelectedMsb_ = Unknown;
  std::int16_t SelectedLsb_ = Unknown;
  THeld HeldMsb_, HeldLsb_;
};

}  // namespace pulsimo
