// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <cstdint>

#include "core/drum_pattern.h"
#include "midi/gs_drum_params.h"
#include "midi/short_message.h"

namespace pulsimo {

// Everything goes out on channel 10.
inline constexpr std::uint8_t ProgramChangeCh10 = 0xC9;
inline constexpr std::uint8_t ControlChangeCh10 = 0xB9;
inline constexpr std::uint8_t NoteOnCh10 = 0x99;

inline constexpr std::uint8_t NrpnMsbControl = 99;
inline constexpr std::uint8_t NrpnLsbControl = 98;
inline constexpr std::uint8_t DataEntryMsbControl = 6;
inline constexpr std::uint8_t ChannelVolumeControl = 7;

inline constexpr TShortMessage AllSoundOff = 0x78B9;
inline constexpr std::array<std::uint8_t, 11> GsReset = {0xF0, 0x41, 0x10, 0x42, 0x12, 0x40,
                                                         0x00, 0x7F, 0x00, 0x41, 0xF7};

inline constexpr int HitMessageCount = 21;

using THitBurst = std::array<TShortMessage, HitMessageCount>;

// The program change of the pattern's kit.
TShortMessage KitProgramChange(const TPatternSnapshot& pattern);

// One hit, in the order sent: kit program change, six NRPN writes for the
// note, volume, note-on. Kit, volume and parameters are those of the
// snapshot the tick took.
THitBurst HitBurst(const TPatternSnapshot& pattern, std::int32_t velocity, int note, int track);
// The same from its parts: the kit's program change, the note's six values,
// the volume and the velocity.
THitBurst HitBurst(TShortMessage kit, const TDrumParams& params, std::int32_t volume, int note, std::int32_t velocity);

// A note-off, sent as a note-on of velocity 0.
constexpr TShortMessage NoteOffMessage(int note) { return ShortMessage(NoteOnCh10, note, 0); }

}  // namespace pulsimo
