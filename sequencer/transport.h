// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <string>

#include "core/drum_pattern.h"
#include "core/message_boxes.h"
#include "sequencer/step_clock.h"
#include "sequencer/step_sequencer.h"

namespace pulsimo {

// What the transport switches and shows in the window.
class ITransportView {
 public:
  virtual ~ITransportView() = default;
  virtual void SetDeviceChoiceEnabled(bool enabled) = 0;          // the device list
  virtual void SetPlayEnabled(bool enabled) = 0;                  // the Play button
  virtual void SetStepIntervalText(const std::string& text) = 0;  // the step interval shown
};

// Play, Stop and the tempo: starts, stops and restarts the step clock.
//
// Threads: every member runs on the user-interface thread, which alone owns
// StepInterval_, Running_ and Playing_. Ticks run on the clock's thread and touch only the
// sequencer (its step, the pattern's Snapshot, the output).
class TTransport {
 public:
  // Computes StepInterval from the pattern's tempo, shows it, and installs
  // itself as the pattern's tempo listener.
  TTransport(TDrumPattern& pattern, TStepSequencer& sequencer, IStepClock& clock, ITransportView& view,
             IMessageBoxes& boxes);
  ~TTransport();  // stops the clock and removes the tempo listener
  TTransport(const TTransport&) = delete;
  TTransport& operator=(const TTransport&) = delete;

  void Play();
  void Stop();
  // The pattern's tempo text has changed. A failure is shown through
  // boxes.ShowError and leaves everything as it was; it never reaches the caller.
  void TempoChanged();

  std::uint32_t StepInterval() const { return StepInterval_; }
  // True while a clock runs (false in "shown as running, no clock").
  bool Running() const { return Running_; }
  // True from Play to Stop, with or without a clock.
  bool Playing() const { return Playing_; }

 private:
  void StartClock();
  void ApplyTempo();

  TDrumPattern& Pattern;
  TStepSequencer& Sequencer;
  IStepClock& Clock;
  ITransportView& View;
  IMessageBoxes& Boxes;

  std::uint32_t StepInterval_ = 1000;
  bool Running_ = false;  // a clock runs
  bool Playing_ = false;  // from Play to Stop: the device list and Play disabled
};

}  // namespace pulsimo
