// SPDX-License-Identifier: GPL-3.0-or-later
#include "output/changed_only_output.h"

#include "midi/gs_messages.h"

namespace pulsimo {

// Thins out a MIDI stream by comparing each message with what was last passed on. Send holds NRPN
// selections back until DataEntry has looked up the value stored for that note and parameter; an
// equal value drops selection and value together, otherwise SendHeld puts the selection out first.
// Enabling also requests a forget, which the next Send carries out on its own thread.
void TChangedOnlyOutput::SetEnabled(bool on) {
  Forget();
  Enabled_.store(on, std::memory_order_relaxed);
}

void TChangedOnlyOutput::ForgetAll() {
  Program_ = Unknown;
  Volume_ = Unknown;
  BankMsb_ = Unknown;
  BankLsb_ = Unknown;
  for (auto& note : Params_) note.fill(Unknown);
  SelectedMsb_ = Unknown;
  SelectedLsb_ = Unknown;
}

void TChangedOnlyOutput::SendHeld() {
  for (THeld* held : {&HeldMsb_, &HeldLsb_}) {
    if (!held->Held) continue;
    const std::uint8_t control = held == &HeldMsb_ ? NrpnMsbControl : NrpnLsbControl;
    const std::uint8_t bytes[3] = {ControlChangeCh10, control, held->Value};
    Pass(held->At, bytes);
    (held == &HeldMsb_ ? SelectedMsb_ : SelectedLsb_) = held->Value;
    held->Held = false;
  }
}

void TChangedOnlyOutput::DataEntry(TMessageTime at, std::span<const std::uint8_t> bytes, int value) {
  const int msb = HeldMsb_.Held ? HeldMsb_.Value : SelectedMsb_;
  const int lsb = HeldLsb_.Held ? HeldLsb_.Value : SelectedLsb_;
  const bool drum = msb >= FirstDrumNrpn && msb < FirstDrumNrpn + DrumNrpnSlots;
  if (drum && lsb != Unknown) {
    std::int16_t& sent = Params_[static_cast<std::size_t>(lsb)][static_cast<std::size_t>(msb - FirstDrumNrpn)];
    if (sent == value) {
      // The device holds it: neither the selection nor the value goes.
      HeldMsb_.Held = false;
      HeldLsb_.Held = false;
      return;
    }
    sent = static_cast<std::int16_t>(value);
  }
  SendHeld();
  Pass(at, bytes);
}

void TChangedOnlyOutput::Send(TMessageTime at, std::span<const std::uint8_t> bytes) {
  const std::uint32_t requests = ForgetRequests_.load(std::memory_order_acquire);
  if (requests != ForgotAt_) {
    ForgotAt_ = requests;
    ForgetAll();  // a selection held back still goes with its data entry
  }
  if (!Enabled_.load(std::memory_order_relaxed) || bytes.empty()) {
    SendHeld();
    Pass(at, bytes);
    return;
  }
  const std::uint8_t status = bytes[0];
  const int data1 = bytes.size() > 1 ? bytes[1] : 0;
  const int data2 = bytes.size() > 2 ? bytes[2] : 0;

  if (status == ControlChangeCh10 && bytes.size() == 3) {
    switch (data1) {
      case NrpnMsbControl: HeldMsb_ = {true, at, static_cast<std::uint8_t>(data2)}; return;
      case NrpnLsbControl: HeldLsb_ = {true, at, static_cast<std::uint8_t>(data2)}; return;
      case DataEntryMsbControl: DataEntry(at, bytes, data2); return;
      case ChannelVolumeControl:
        SendHeld();
        if (Volume_ == data2) return;
        Volume_ = static_cast<std::int16_t>(data2);
        Pass(at, bytes);
        return;
      case 0:
      case 32: {
        // The bank the next program change takes: a new one has the kit go again.
        SendHeld();
        std::int16_t& bank = data1 == 0 ? BankMsb_ : BankLsb_;
        if (bank == data2) return;
        bank = static_cast<std::int16_t>(data2);
        Program_ = Unknown;
        Pass(at, bytes);
        return;
      }
      default: break;
    }
  }
  SendHeld();
  if (status == ProgramChangeCh10 && bytes.size() == 2) {
    if (Program_ == data1) return;
    // A module sets the new kit up afresh, from the bank selected.
    const std::int16_t msb = BankMsb_, lsb = BankLsb_;
    ForgetAll();
    BankMsb_ = msb;
    BankLsb_ = lsb;
    Program_ = static_cast<std::int16_t>(data1);
  } else if (status == 0xF0 || status == 0xFF) {
    ForgetAll();  // a GS Reset, a drum setup, a system reset
  } else if ((status & 0xF0) == 0xB0 && (data1 == 120 || data1 == 121 || data1 == 123)) {
    ForgetAll();
  } else if ((status & 0xF0) == 0xB0 && (data1 == 100 || data1 == 101)) {
    // An RPN takes the data entries from here on.
    SelectedMsb_ = Unknown;
    SelectedLsb_ = Unknown;
  }
  Pass(at, bytes);
}

}  // namespace pulsimo
