// SPDX-License-Identifier: GPL-3.0-or-later
#include "midi/gs_drum_part.h"

#include "core/default_drum_params.h"
#include "midi/gs_messages.h"

namespace pulsimo {

bool IsGsReset(std::span<const std::uint8_t> bytes) {
  if (bytes.size() != GsReset.size()) return false;
  for (std::size_t i = 0; i < bytes.size(); ++i)
    if (i != 2 && bytes[i] != GsReset[i]) return false;
  return true;
}

void TGsDrumPart::ResetToGsDefaults() {
  for (int note = 0; note < 128; ++note) NoteParams_[static_cast<std::size_t>(note)] = DefaultDrumParams(note);
  Program_ = 0;
  Volume_ = 100;
  // -1 means that no parameter is selected.
  NrpnMsb_ = NrpnLsb_ = -1;
}

// Works on a copy, so the stored panpot stays 0 and the next hit draws a new place.
TDrumParams TGsDrumPart::HitParams(int note) {
  TDrumParams params = Params(note);
  if (PanIsRandom(params[Panpot])) {
    // A xorshift step: a state of 0 would stay 0 for good, so RandomState_ must start as something
    // else. The remainder plus 1 keeps the result off 0, which would mean random again.
    RandomState_ ^= RandomState_ << 13;
    RandomState_ ^= RandomState_ >> 17;
    RandomState_ ^= RandomState_ << 5;
    params[Panpot] = 1 + static_cast<int>(RandomState_ % 127);
  }
  return params;
}

TDrumPartEvent TGsDrumPart::Take(std::span<const std::uint8_t> bytes) {
  if (bytes.empty()) return {};
  if (bytes[0] == 0xF0) {
    // The drum setup as a module keeps it: the same values as the NRPNs, the pitch as the note played.
    if (const std::optional<TDrumSetupWrite> write = ReadDrumSetupMessage(bytes)) {
      // Stored relative to the note, as an NRPN gives it: play note 38 for note 36 becomes 38 - 36
      // + 64 = 66.
      const int value = write->Param == PitchCoarse ? CoarseOfPlayNote(write->Note, write->Value) : write->Value;
      NoteParams_[static_cast<std::size_t>(write->Note)][static_cast<std::size_t>(write->Param)] = value;
    } else if (IsGsReset(bytes)) {
      ResetToGsDefaults();
      return {TDrumPartEvent::Reset};
    }
    return {};
  }
  const int status = bytes[0];
  // Missing data bytes count as 0, so a note-on without a velocity becomes a note-off. The mask
  // keeps values in 0..127, as they index NoteParams_.
  const int data1 = bytes.size() > 1 ? bytes[1] & 0x7F : 0;
  const int data2 = bytes.size() > 2 ? bytes[2] & 0x7F : 0;
  if ((status & 0x0F) != 9) return {};  // the drum part listens on channel 10 only
  switch (status & 0xF0) {
    case 0x90: return {data2 == 0 ? TDrumPartEvent::NoteOff : TDrumPartEvent::NoteOn, data1, data2};
    case 0x80: return {TDrumPartEvent::NoteOff, data1};
    case 0xB0: return ControlChange(data1, data2);
    case 0xC0: Program_ = data1; return {TDrumPartEvent::Program, 0, data1};
    default: return {};
  }
}

// An NRPN edit takes several messages: the MSB picks the parameter, the LSB the note, and a data
// entry then sets the value. The selection stays, so further data entries change the same
// parameter.
TDrumPartEvent TGsDrumPart::ControlChange(int control, int value) {
  switch (control) {
    case NrpnMsbControl: NrpnMsb_ = value; break;
    case NrpnLsbControl: NrpnLsb_ = value; break;
    case 100:
    case 101:  // an RPN takes the data entries from here on
    case 121:  // Reset All Controllers leaves no parameter selected
      NrpnMsb_ = NrpnLsb_ = -1;
      break;
    case DataEntryMsbControl:
      // The LSB is used as an index, so an unset one must stop here; an unset or unknown MSB finds
      // no parameter below.
      if (NrpnLsb_ < 0) break;
      if (const std::optional<int> param = DrumParamOfNrpn(NrpnMsb_))
        NoteParams_[static_cast<std::size_t>(NrpnLsb_)][static_cast<std::size_t>(*param)] = value;
      break;
    case ChannelVolumeControl: Volume_ = value; return {TDrumPartEvent::Volume, 0, value};
    case 120: return {TDrumPartEvent::SoundOff};  // All Sound Off
    default: break;
  }
  return {};
}

}  // namespace pulsimo
