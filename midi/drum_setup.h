// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <chrono>
#include <vector>

#include "core/drum_pattern.h"
#include "midi/gs_drum_params.h"

namespace pulsimo {

// The pattern's sounds as a GS module keeps them: for every track with an
// instrument (where two tracks hold one note, the first), the drum setup
// messages of its play note, level, panpot and its three sends, in that order.
std::vector<TDrumSetupMessage> DrumSetupMessages(const TPatternSnapshot& pattern);
// The tracks a drum setup is made of: those with an instrument, the first of each note.
std::vector<const TTrackSnapshot*> DrumSetupTracks(const TPatternSnapshot& pattern);

// How far apart a module takes them: older GS modules lose exclusive
// messages that come faster (Roland asks for a gap of some tens of ms).
inline constexpr std::chrono::milliseconds DrumSetupSpacing{20};
// How long a module needs after GS Reset before it takes anything.
inline constexpr std::chrono::milliseconds AfterGsResetWait{100};

}  // namespace pulsimo
