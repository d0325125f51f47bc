// SPDX-License-Identifier: GPL-3.0-or-later
#include "render/render_session.h"

#include <stdexcept>

#include "midi/gs_messages.h"
#include "output/recording_output.h"
#include "sequencer/step_interval.h"
#include "sequencer/step_tick.h"

namespace pulsimo {

std::optional<std::uint32_t> PatternStepInterval(const TDrumPattern& pattern) {
  const auto interval = StepIntervalForTempoText(pattern.Tempo()).Interval;
  if (!interval || *interval == 0) return std::nullopt;
  return interval;
}

void RenderSession(const TDrumPattern& pattern, std::int64_t ticks, IRenderWriter& writer) {
  RenderSession(pattern, ticks, writer, {});
}

bool RenderSession(const TDrumPattern& pattern, std::int64_t ticks, IRenderWriter& writer,
                   const TRenderProgress& progress) {
  const auto interval = PatternStepInterval(pattern);
  if (!interval) throw std::invalid_argument("no step interval for the tempo " + pattern.Tempo());

  TRecordingSink sink;
  TStepSequencer sequencer(pattern, sink);
  // Hands on what the sink recorded, a tick at a time, so memory stays small.
  auto pass = [&] {
    for (const TRecordedMessage& m : sink.Messages) writer.Message(m);
    sink.Messages.clear();
  };

  sink.SendLong(GsReset);
  pass();
  sequencer.CurrentStep = 1;  // Play
  for (std::int64_t k = 1; k <= ticks; ++k) {
    sink.Now = k * *interval;
    sequencer.StepTick();
    pass();
    if (progress && !progress(k, ticks)) return false;
  }
  sink.Now = ticks * *interval;  // Stop, then close the port
  sink.SendShort(AllSoundOff);
  pass();
  writer.Finish();
  return true;
}

}  // namespace pulsimo
