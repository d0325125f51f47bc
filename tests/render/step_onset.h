// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <vector>

#include "core/drum_pattern.h"
#include "output/recording_output.h"
#include "render/offline_render.h"

namespace pulsimo {

// The export's messages of a pattern, without the closing All Sound Off, as the WAV writer plays them.
std::vector<TRecordedMessage> ExportMessages(const TDrumPattern& pattern, std::int32_t tempo, std::int64_t steps);

// The frame of step k at the tempo.
std::int64_t GridFrame(std::int32_t tempo, std::int64_t k);

// Where the hit of track 0's step k starts in a bar of the pattern, or -1;
// it sounds as it does alone, struck again by no hit while it still sounds.
// Played straight: the first frame at which the bar differs from the bar
// without that step. Hit by hit, where a recurring hit's transforms spread
// their rounding over a block: the frame near its grid frame from which
// what the step adds is the hit alone, to the rounding (the first frames of
// a hit lie far below that rounding, so no first difference can find them).
std::int64_t OnsetOfStep(const TDrumPattern& pattern, std::int32_t tempo, int k, TOfflineMode mode);

}  // namespace pulsimo
