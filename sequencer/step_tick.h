// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <atomic>

#include "core/drum_pattern.h"
#include "midi/midi_sink.h"

namespace pulsimo {

// The sequencer's musical logic: one call of StepTick plays one step.
//
// Threads: StepTick runs on the step clock's thread, never two at once.
// CurrentStep is written by Play (on the user-interface thread) before the
// clock starts, and only by StepTick while it runs.
class TStepSequencer {
 public:
  TStepSequencer(const TDrumPattern& pattern, IMidiSink& sink) : Pattern(pattern), Sink(sink) {}

  // Note-offs of the previous step, then the hits of the current step, then advance.
  void StepTick();

  std::atomic<int> CurrentStep{1};  // 1..16: the step the next tick plays

 private:
  const TDrumPattern& Pattern;
  IMidiSink& Sink;
};

}  // namespace pulsimo
