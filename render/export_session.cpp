// SPDX-License-Identifier: GPL-3.0-or-later
#include "render/export_session.h"

#include "core/whole_number.h"
#include "midi/gs_messages.h"
#include "sequencer/step_sequencer.h"

namespace pulsimo {

TMessageTime TExportLayout::StepTime(std::int64_t k) const {
  // 15 s a step at one beat a minute; each moment from its own step number.
  // 64 bits hold it to over 600 million steps.
  constexpr std::int64_t StepNsAtOneBpm = 15'000'000'000;
  const std::int64_t step = k + (SetupBar ? StepCount : 0);
  return TMessageTime(std::chrono::nanoseconds((step * StepNsAtOneBpm + Tempo / 2) / Tempo));
}

std::optional<std::int32_t> ExportTempo(const TDrumPattern& pattern) {
  const std::optional<std::int32_t> tempo = ParseWholeNumber(pattern.Tempo());
  if (!tempo || *tempo < 1 || *tempo > MaxExportTempo) return std::nullopt;
  return tempo;
}

bool RenderExport(const TDrumPattern& pattern, const TExportLayout& layout, IRenderWriter& writer,
                  const TRenderProgress& progress) {
  TStepSequencer sequencer(pattern, writer);
  writer.Send(AfterPlay(0), GsReset);
  sequencer.Rewind();
  for (std::int64_t k = 0; k < layout.Steps; ++k) {
    if (k == 0)
      sequencer.FirstStepOfExport(layout.StepTime(k));
    else
      sequencer.StepTick(layout.StepTime(k));
    if (progress && !progress(k + 1, layout.Steps)) return false;
  }
  // The last bar ends here: what still sounds is closed, as at Stop.
  sequencer.Release(layout.End());
  writer.SendShort(layout.End(), AllSoundOff);
  writer.Finish();
  return true;
}

}  // namespace pulsimo
