// SPDX-License-Identifier: GPL-3.0-or-later
#include "sequencer/step_sequencer.h"

#include "midi/gs_messages.h"
#include "midi/xg_messages.h"

namespace pulsimo {

// Plays a pattern by turning each step into note-offs and hit bursts for the output. The playing
// methods send through SendStep, then record the step in Sounding_ (0 to 15, or -1 for none) and
// the one to follow in CurrentStep (1 to 16). Release reads Sounding_ to close that step's notes.
void SendStep(const TPatternSnapshot& pattern, int step, bool closePrevious, TMessageTime at, IMidiOutput& output) {
  const int previous = step == 0 ? StepCount - 1 : step - 1;
  for (const TTrackSnapshot& track : pattern.Tracks) {
    // Muted is not checked here, so a track muted after its hit still gets its note-off. Step 0
    // closes step 15, as the pattern loops.
    if (closePrevious && track.Step(previous) && track.Note) output.SendShort(at, NoteOffMessage(*track.Note));
  }
  // Hits wait for a second loop: if two tracks share a note, the note-off of one cannot cut the
  // new hit of the other.
  for (int t = 0; t < TrackCount; ++t) {
    const TTrackSnapshot& track = pattern.Tracks[t];
    // A velocity that is empty, or not a whole number, plays nothing.
    if (track.Step(step) && !track.Muted && track.Note && track.Velocity) {
      const TModuleHitBurst burst = ModuleHitBurst(pattern, *track.Velocity, *track.Note, t);
      for (TShortMessage word : burst.Messages()) output.SendShort(at, word);
    }
  }
}

void TStepSequencer::Play(TMessageTime at, bool closePrevious) {
  const int current = CurrentStep.load(std::memory_order_relaxed);
  const int step = current - 1;
  SendStep(Pattern.PlayingSnapshot(), step, closePrevious, at, Output);
  Sounding_.store(step, std::memory_order_relaxed);
  CurrentStep.store(current == StepCount ? 1 : current + 1, std::memory_order_relaxed);
}

void TStepSequencer::PlayStep(int step, TMessageTime at) {
  const TPatternSnapshot& pattern = Pattern.PlayingSnapshot();
  Release(pattern, at);
  SendStep(pattern, step, false, at, Output);
  Sounding_.store(step, std::memory_order_relaxed);
  // CurrentStep counts from 1 while step counts from 0, hence the 2: after step 4 it holds 6, and
  // after step 15 it returns to 1.
  CurrentStep.store(step + 1 == StepCount ? 1 : step + 2, std::memory_order_relaxed);
}

void TStepSequencer::StepTickAt(int step, TMessageTime at) {
  SendStep(Pattern.PlayingSnapshot(), step, true, at, Output);
  Sounding_.store(step, std::memory_order_relaxed);
  CurrentStep.store(step + 1 == StepCount ? 1 : step + 2, std::memory_order_relaxed);
}

void TStepSequencer::Release(const TPatternSnapshot& pattern, TMessageTime at) {
  const std::optional<int> step = SoundingStep();
  if (!step) return;
  for (const TTrackSnapshot& track : pattern.Tracks)
    if (track.Step(*step) && track.Note) Output.SendShort(at, NoteOffMessage(*track.Note));
  Sounding_.store(-1, std::memory_order_relaxed);  // closed: nothing sounds now
}

void TStepSequencer::Rewind() {
  CurrentStep.store(1, std::memory_order_relaxed);
  Sounding_.store(-1, std::memory_order_relaxed);
}

}  // namespace pulsimo
