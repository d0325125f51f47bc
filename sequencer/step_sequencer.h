// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <atomic>
#include <optional>

#include "core/drum_pattern.h"
#include "output/midi_output.h"

namespace pulsimo {

// What one step (0..15) sends, all at at: the note-offs of the step before
// (unless closePrevious is false), then the hit of each track that plays.
void SendStep(const TPatternSnapshot& pattern, int step, bool closePrevious, TMessageTime at, IMidiOutput& output);

// The sequencer's musical logic: one call of StepTick plays one step.
//
// Threads: StepTick runs on the step clock's thread, never two at once.
// Rewind runs on the user-interface thread (Play) before the clock starts;
// CurrentStep is written only by Rewind and by StepTick while it runs.
// SoundingStep may be read from any thread.
class TStepSequencer {
 public:
  TStepSequencer(const TDrumPattern& pattern, IMidiOutput& output) : Output(output), Pattern(pattern) {}

  // Note-offs of the previous step, then the hits of the current step, all
  // meant for the tick's grid point; then advance.
  void StepTick(TMessageTime at) { Play(at, true); }
  // A step (0..15) where the JACK transport puts it: the note-offs of the
  // step that sounds (whichever it was: the transport may have moved), then
  // its hits; the next tick plays the step after it.
  void PlayStep(int step, TMessageTime at);
  // A step (0..15) as StepTick plays it, the note-offs of the step before it first.
  void StepTickAt(int step, TMessageTime at);
  // The first step of an export: nothing sounds yet, so no note-offs come first.
  void FirstStepOfExport(TMessageTime at) { Play(at, false); }
  // Back to step 1, with nothing sounding (Play).
  void Rewind();
  // The note-offs of the step last played, at at, once: the end of an export or of play.
  void Release(TMessageTime at) { Release(Pattern.PlayingSnapshot(), at); }
  // The same from a snapshot of the pattern's (Stop, on the thread that edits
  // the pattern, once the clock is stopped).
  void Release(const TPatternSnapshot& pattern, TMessageTime at);

  // The step (0..15) the last tick played; none since Rewind until the first
  // tick, and once it was released.
  std::optional<int> SoundingStep() const {
    const int step = Sounding_.load(std::memory_order_relaxed);
    return step < 0 ? std::nullopt : std::optional<int>(step);
  }

  std::atomic<int> CurrentStep{1};  // 1..16: the step the next tick plays

  // Where the steps go; auditions go there too, between ticks.
  IMidiOutput& Output;

 private:
  void Play(TMessageTime at, bool closePrevious);

  const TDrumPattern& Pattern;
  std::atomic<int> Sounding_{-1};
};

}  // namespace pulsimo
