// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "core/drum_pattern.h"
#include "midi/short_message.h"

namespace pulsimo {

// Yamaha XG: its reset, its drum kits and its drum-instrument parameters, as
// Yamaha defines them (the XG format; the MU series' owner's manuals).

// XG System On. A module needs 50 ms after it before the next message: the
// wait after GS Reset (100 ms) covers it.
inline constexpr std::array<std::uint8_t, 9> XgSystemOn = {0xF0, 0x43, 0x10, 0x4C, 0x00, 0x00, 0x7E, 0x00, 0xF7};

// The XG drum kits, by the index a pattern holds: bank select MSB and program.
struct TXgKit {
  std::uint8_t BankMsb;
  std::uint8_t Program;
};
inline constexpr int XgKitCount = 11;
inline constexpr std::array<TXgKit, XgKitCount> XgKits = {{
    {127, 0},   // Standard Kit
    {127, 1},   // Standard2 Kit
    {127, 8},   // Room Kit
    {127, 16},  // Rock Kit
    {127, 24},  // Electro Kit
    {127, 25},  // Analog Kit
    {127, 32},  // Jazz Kit
    {127, 40},  // Brush Kit
    {127, 48},  // Classic Kit
    {126, 0},   // SFX Kit 1
    {126, 1},   // SFX Kit 2
}};
// A kit index the list lacks plays its first kit.
constexpr bool XgKitKnown(int kit) { return kit >= 0 && kit < XgKitCount; }
constexpr TXgKit XgKitOf(int kit) { return XgKitKnown(kit) ? XgKits[static_cast<std::size_t>(kit)] : XgKits[0]; }

// The eleven XG drum NRPNs in the order sent (MSB order), each with where
// its value comes from: one of the six (TDrumParamIndex) or one of the five
// (TXgExtraIndex).
struct TXgDrumParam {
  std::uint8_t NrpnMsb;
  bool Extra;  // the value is TXgExtras[Index], else TDrumParams[Index]
  int Index;
};
inline constexpr int XgNrpnCount = 11;
inline constexpr std::array<TXgDrumParam, XgNrpnCount> XgDrumParams = {{
    {0x14, true, FilterCutoff},
    {0x15, true, FilterResonance},
    {0x16, true, EgAttack},
    {0x17, true, EgDecay},
    {0x18, false, PitchCoarse},
    {0x19, true, PitchFine},
    {0x1A, false, TvaLevel},
    {0x1C, false, Panpot},
    {0x1D, false, ReverbSend},
    {0x1E, false, ChorusSend},
    {0x1F, false, DelaySend},  // GS's delay send is XG's variation send
}};

// Bank select MSB and LSB, and the program change: three messages.
inline constexpr int XgKitMessageCount = 3;
std::array<TShortMessage, XgKitMessageCount> XgKitMessages(int kit);
// One hit: the kit (bank select, program change), the eleven NRPN writes for
// the note, the volume and the note-on.
inline constexpr int XgHitMessageCount = XgKitMessageCount + 3 * XgNrpnCount + 2;
using TXgHitBurst = std::array<TShortMessage, XgHitMessageCount>;
TXgHitBurst XgHitBurst(int kit, const TDrumParams& params, const TXgExtras& extras, std::int32_t volume, int note,
                       std::int32_t velocity);

// XG's drum setup parameter change for drum setup 1: F0 43 10 4C 30 <note>
// <parameter> <value> F7.
inline constexpr std::size_t XgDrumSetupMessageSize = 9;
using TXgDrumSetupMessage = std::array<std::uint8_t, XgDrumSetupMessageSize>;
TXgDrumSetupMessage XgDrumSetupMessage(int note, std::uint8_t parameter, int value);
// A note's values as XG drum setup messages, in parameter order: pitch
// coarse 00, fine 01, level 02, pan 04, reverb 05, chorus 06, variation 07,
// cutoff 0B, resonance 0C, attack 0D, and decay 1 (0E) and decay 2 (0F) both
// from the decay value, as its NRPN sets both.
std::vector<TXgDrumSetupMessage> XgDrumSetupMessages(int note, const TDrumParams& params, const TXgExtras& extras);
// Those parameters in that order, each with where its value comes from (as TXgDrumParam's).
struct TXgSetupParam {
  std::uint8_t Parameter;
  bool Extra;
  int Index;
};
inline constexpr std::array<TXgSetupParam, 12> XgSetupParams = {{
    {0x00, false, PitchCoarse},
    {0x01, true, PitchFine},
    {0x02, false, TvaLevel},
    {0x04, false, Panpot},
    {0x05, false, ReverbSend},
    {0x06, false, ChorusSend},
    {0x07, false, DelaySend},
    {0x0B, true, FilterCutoff},
    {0x0C, true, FilterResonance},
    {0x0D, true, EgAttack},
    {0x0E, true, EgDecay},
    {0x0F, true, EgDecay},
}};

// The module's reset: GS Reset or XG System On.
std::span<const std::uint8_t> ModuleReset(TModuleProfile module);

// The pattern's drum setup as its module keeps it, for every track with an
// instrument (where two tracks hold one note, the first): GS's drum setup
// messages (play note, level, panpot and the three sends), or XG's twelve
// parameter changes of each note.
using TSysEx = std::vector<std::uint8_t>;
std::vector<TSysEx> ModuleDrumSetupMessages(const TPatternSnapshot& pattern);
// The kit's messages: GS's program change, or XG's bank select and program change.
std::vector<TShortMessage> ModuleKitMessages(const TPatternSnapshot& pattern);

// A hit as the pattern's module takes it: GS's burst of 21 messages, or XG's of 38.
struct TModuleHitBurst {
  std::array<TShortMessage, XgHitMessageCount> Words{};
  int Count = 0;
  std::span<const TShortMessage> Messages() const& { return {Words.data(), static_cast<std::size_t>(Count)}; }
  // A temporary's would dangle.
  std::span<const TShortMessage> Messages() const&& = delete;
};
inline constexpr int MaxHitMessageCount = XgHitMessageCount;
TModuleHitBurst ModuleHitBurst(const TPatternSnapshot& pattern, std::int32_t velocity, int note, int track);
// The same for a track's own values.
TModuleHitBurst ModuleHitBurst(const TPatternSnapshot& pattern, const TDrumParams& params, const TXgExtras& extras,
                               std::int32_t velocity, int note);

}  // namespace pulsimo
