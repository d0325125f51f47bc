// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "core/drum_pattern.h"

namespace pulsimo {

// The program of the GS SFX kit, which XG's SFX kits play on a GS part.
inline constexpr int GsSfxProgram = 56;

// What a message means to a GS drum part on channel 10.
struct TDrumPartEvent {
  enum TKind { None, NoteOn, NoteOff, SoundOff, Reset, Program, Volume } Kind = None;
  int Note = 0;
  int Value = 0;  // the velocity, the program or the volume
};

// What a GS drum part keeps of the messages it hears: the kit, the volume and
// each note's six drum parameters, set by the NRPNs and the drum setup
// messages and put back by GS Reset (any device ID). It hears an XG module's
// messages too: XG System On as the reset, XG's drum setup parameter changes
// and its NRPNs, the five values beyond the six kept apart, and XG's SFX
// kits (bank 126) as the SFX kit. Messages on other channels mean nothing to it.
//
// Threads: one at a time (the synth's render, the offline mix).
class TGsDrumPart {
 public:
  TGsDrumPart() { ResetToGsDefaults(); }

  // Takes one whole message and tells what it means to the sound.
  TDrumPartEvent Take(std::span<const std::uint8_t> bytes);

  int Program() const { return Program_; }
  int Volume() const { return Volume_; }
  const TDrumParams& Params(int note) const { return NoteParams_[static_cast<std::size_t>(note & 0x7F)]; }
  const TXgExtras& Xg(int note) const { return NoteXg_[static_cast<std::size_t>(note & 0x7F)]; }
  // The values a hit of note sounds with: a panpot of 0 drawn at random (1..127) for each hit.
  TDrumParams HitParams(int note);

 private:
  void ResetToGsDefaults();
  TDrumPartEvent ControlChange(int control, int value);

  int Program_ = 0;
  int Volume_ = 100;
  void TakeXgDrumSetup(std::span<const std::uint8_t> bytes);
  int BankMsb_ = 0;   // the bank the next program change takes
  int NrpnMsb_ = -1;  // -1: no NRPN selected (none yet, or an RPN is)
  int NrpnLsb_ = -1;
  std::array<TDrumParams, 128> NoteParams_{};
  std::array<TXgExtras, 128> NoteXg_{};
  std::uint32_t RandomState_ = 0x9E3779B9U;  // the same draws on every run
};

// Whether a message is GS Reset, or XG System On, whatever its device ID.
bool IsGsReset(std::span<const std::uint8_t> bytes);
bool IsXgSystemOn(std::span<const std::uint8_t> bytes);

}  // namespace pulsimo
