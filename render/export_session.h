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
// gives a GS module a setup bar first (its GS Reset; with the drum setup,
// as many bars as its messages need), and the pattern starts on the next
// bar's first beat; a WAV starts the pattern at its first frame.
struct TExportLayout {
  std::int32_t Tempo = 120;  // beats per minute, 1 and up
  std::int64_t Steps = 16;   // steps exported
  int SetupBars = 0;         // bars before the pattern (a MIDI file's GS Reset and drum setup)
  // A loop's first step: the steps before it play only so that what rings
  // on from them into the loop is heard there, cut as the loop's own hits cut it.
  std::int64_t LoopFrom = 0;

  // Step k's moment on the virtual clock (Play at its epoch), to the nanosecond.
  TMessageTime StepTime(std::int64_t k) const;
  // Where the export ends: the end of its last step.
  TMessageTime End() const { return StepTime(Steps); }
};

// The most a tempo may be for the exports: a step must last a millisecond.
inline constexpr std::int32_t MaxExportTempo = 15000;

// The setup bars of a MIDI file at a tempo: one, or as many as the GS Reset
// and setupMessages drum setup messages after it need, spaced as a module takes them.
int SetupBarsFor(std::int32_t tempo, std::size_t setupMessages);

// The pattern's tempo as the exports take it: a whole number from 1 to
// MaxExportTempo; none otherwise (a tempo that no beat can follow).
std::optional<std::int32_t> ExportTempo(const TDrumPattern& pattern);

// Plays the pattern into writer laid out as layout says: GS Reset at the
// start (with sends.DrumSetup then the kit and its drum setup, and the hits
// without their NRPNs), each step's note-offs and hits at its moment, then at
// the end the notes still sounding are closed and All Sound Off is sent; then
// the writer is finished. Progress, when given, is asked after each step; false cancels
// (returns false, the writer not finished).
bool RenderExport(const TDrumPattern& pattern, const TExportLayout& layout, IRenderWriter& writer,
                  const TRenderProgress& progress = {}, const TExportSends& sends = {});

}  // namespace pulsimo
