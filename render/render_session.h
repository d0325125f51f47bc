// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <functional>
#include <optional>

#include "core/drum_pattern.h"
#include "render/render_writer.h"

namespace pulsimo {

// What a render sends besides the pattern's hits, and how.
struct TExportSends {
  bool ChangedOnly = false;  // each hit's kit, NRPNs and volume only when they changed
  bool DrumSetup = false;    // exports: the drum setup as SysEx before the pattern, and no NRPN
};

// The step clock's period for the pattern's tempo; none when the tempo text
// gives no usable period.
std::optional<std::uint32_t> PatternStepInterval(const TDrumPattern& pattern);

// Plays the pattern as the program would live, on a virtual clock with no
// device and no waiting: GS Reset at 0, Play, tick k (1..ticks) at step k of
// the live clock's grid (k × 15 s / tempo), then one step later the last
// step's note-offs (Stop) and the closing All Sound Off (at 0 for no tick).
// Throws std::invalid_argument when the pattern has no usable step interval.
void RenderSession(const TDrumPattern& pattern, std::int64_t ticks, IRenderWriter& writer);

// Asked after each step with the steps done and the steps in all; false cancels.
using TRenderProgress = std::function<bool(std::int64_t done, std::int64_t total)>;

// The same, asking progress (when given) after every step. Returns false when
// it cancelled, and then the writer is not finished.
bool RenderSession(const TDrumPattern& pattern, std::int64_t ticks, IRenderWriter& writer,
                   const TRenderProgress& progress, const TExportSends& sends = {});

}  // namespace pulsimo
