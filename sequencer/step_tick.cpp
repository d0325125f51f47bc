// SPDX-License-Identifier: GPL-3.0-or-later
#include "sequencer/step_tick.h"

#include "midi/gs_messages.h"

namespace pulsimo {

void TStepSequencer::StepTick() {
  const TPatternSnapshot pattern = Pattern.Snapshot();  // the lock is held only for the copy
  const int current = CurrentStep.load(std::memory_order_relaxed);
  const int step = current - 1;
  const int previous = current == 1 ? StepCount - 1 : step - 1;

  for (const TTrackSnapshot& track : pattern.Tracks) {
    if (track.Step(previous) && track.Note) StopDrumNote(Sink, *track.Note);
  }
  for (int t = 0; t < TrackCount; ++t) {
    const TTrackSnapshot& track = pattern.Tracks[t];
    // A velocity that is empty, or not a whole number, plays nothing.
    if (track.Step(step) && !track.Muted && track.Note && track.Velocity)
      PlayDrumNote(Sink, pattern, *track.Velocity, *track.Note, t);
  }
  CurrentStep.store(current == StepCount ? 1 : current + 1, std::memory_order_relaxed);
}

}  // namespace pulsimo
