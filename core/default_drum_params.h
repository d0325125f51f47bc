// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/drum_pattern.h"

namespace pulsimo {

// The default GS drum-instrument parameters of a MIDI note 0..127. The table
// is constant, so it is ready before anything can read it, on any thread.
TDrumParams DefaultDrumParams(int note);

// The user's instrument choice: the track gets the entry and that note's
// defaults, as one change. Sends nothing.
void ChooseInstrument(TDrumPattern& pattern, int track, int index);

// What a new pattern holds: empty tracks, or with basicKit tracks 1-4 ready
// to play Bass Drum 1, Acoustic Snare, Closed Hi-Hat and Open Hi-Hat with
// their defaults (no step set).
TPatternContent NewPatternContent(bool basicKit);

// Replaces the parameters of a track that has an instrument by its note's defaults.
void ApplyInstrumentDefaults(TDrumPattern& pattern, int track);

}  // namespace pulsimo
