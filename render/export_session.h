// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <optional>

#include "core/drum_pattern.h"
#include "output/midi_output.h"
#include "render/render_session.h"
#include "render/render_writer.h"

namespace pulsimo {

// How the exports lay a pattern out in musical time, so that it lines up in a
// DAW or a sampler: a bar is four beats of 60/tempo s and a step a sixteenth
// note, step k at exactly k × 15/tempo s (no rounding builds up). A MIDI file
// gives a GS module a setup bar first (its GS Reset), and the pattern starts
// on the second bar's first beat; a WAV starts the pattern at its first frame.
struct TExportLayout {
  std::int32_t Tempo = 120;  // beats per minute, 1 and up
  std::int64_t Steps = 16;   // steps exported
  bool SetupBar = false;     // one bar before the pattern

  // Step k's moment on the virtual clock (Play at its epoch), to the nanosecond.
  TMessageTime StepTime(std::int64_t k) const;
  // Where the export ends: the end of its last step.
  TMessageTime End() const { return StepTime(Steps); }
};

// The most a tempo may be for the exports: a step must last a millisecond.
inline constexpr std::int32_t MaxExportTempo = 15000;

// The pattern's tempo as the exports take it: a whole number from 1 to
// MaxExportTempo; none otherwise (a tempo that no beat can follow).
std::optional<std::int32_t> ExportTempo(const TDrumPattern& pattern);

// Plays the pattern into writer laid out as layout says: GS Reset at the
// start, each step's note-offs and hits at its moment, then at the end the
// notes still sounding are closed and All Sound Off is sent; then the writer
// is finished. Progress, when given, is asked after each step; false cancels
// (returns false, the writer not finished).
bool RenderExport(const TDrumPattern& pattern, const TExportLayout& layout, IRenderWriter& writer,
                  const TRenderProgress& progress = {});

}  // namespace pulsimo
