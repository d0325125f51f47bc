// SPDX-License-Identifier: GPL-3.0-or-later
#include "render/render_session.h"

#include <stdexcept>

#include "midi/gs_messages.h"
#include "midi/xg_messages.h"
#include "output/changed_only_output.h"
#include "sequencer/step_interval.h"
#include "sequencer/step_sequencer.h"

namespace pulsimo {

// Replays a pattern through the live step sequencer on computed times instead of a clock. Messages
// pass from the sequencer through the changed-only filter to the writer, which must outlive the
// call. The reset goes first, then Rewind, the ticks and the closing message, and only then
// Finish.
std::optional<std::uint32_t> PatternStepInterval(const TDrumPattern& pattern) {
  const auto interval = StepIntervalForTempoText(pattern.Tempo()).Interval;
  if (!interval || *interval == 0) return std::nullopt;
  return interval;
}

void RenderSession(const TDrumPattern& pattern, std::int64_t ticks, IRenderWriter& writer) {
  RenderSession(pattern, ticks, writer, {});
}

bool RenderSession(const TDrumPattern& pattern, std::int64_t ticks, IRenderWriter& writer,
                   const TRenderProgress& progress, const TExportSends& sends) {
  const auto interval = PatternStepInterval(pattern);
  if (!interval) throw std::invalid_argument("no step interval for the tempo " + pattern.Tempo());

  // The steps where the live clock puts them.
  const TStepGrid grid = TempoGrid(pattern.Tempo(), *interval);
  const auto at = [&](std::int64_t k) { return TMessageTime(grid.At(k)); };
  TChangedOnlyOutput output(writer);  // as the port passes it on
  output.SetEnabled(sends.ChangedOnly);
  TStepSequencer sequencer(pattern, output);
  output.Send(at(0), ModuleReset(pattern.Module()));
  sequencer.Rewind();  // Play
  for (std::int64_t k = 1; k <= ticks; ++k) {
    sequencer.StepTick(at(k));
    if (progress && !progress(k, ticks)) return false;
  }
  // The last step has its whole interval, then its note-offs, and All Sound
  // Off with them (the sound's tail is the device's to wait for).
  const TMessageTime end = at(ticks > 0 ? ticks + 1 : 0);
  sequencer.Release(end);
  output.SendShort(end, AllSoundOff);  // Stop, then close the port
  writer.Finish();
  return true;
}

}  // namespace pulsimo
