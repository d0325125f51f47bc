// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <string>

#include "core/drum_pattern.h"
#include "core/message_boxes.h"
#include "core/thread_role.h"
#include "sequencer/audition_lane.h"
#include "sequencer/later_calls.h"
#include "sequencer/step_clock.h"
#include "sequencer/step_sequencer.h"
#include "sequencer/transport_follow.h"

namespace pulsimo {

// What the transport switches and shows in the window.
class ITransportView {
 public:
  virtual ~ITransportView() = default;
  virtual void SetDeviceChoiceEnabled(bool enabled) = 0;          // the device list
  virtual void SetPlayEnabled(bool enabled) = 0;                  // the Play button
  virtual void SetStepIntervalText(const std::string& text) = 0;  // the step interval shown
};

// Play, Stop and the tempo: starts, stops and restarts the step clock; and
// the hits heard on demand, sent at once.
//
// Threads: every member runs on the user-interface thread, which alone owns
// StepInterval_, Running_ and Playing_. Ticks run on the clock's thread and touch only the
// sequencer (its step, the pattern's Snapshot, the output), and between ticks
// the audition lane. The transport hands the sender role of the sequencer's
// output to the clock's thread when a clock starts, and takes it back, with
// the reading of the playing snapshot, once the clock is stopped and joined.
class TTransport {
 public:
  // Computes StepInterval from the pattern's tempo, shows it, and installs
  // itself as the pattern's tempo listener. sender: the one-thread role of
  // whoever sends to the sequencer's output.
  // later sends an audition's note-off while no clock runs; without it the
  // note-off waits for the next audition or Play.
  TTransport(TDrumPattern& pattern, TStepSequencer& sequencer, TThreadRole& sender, IStepClock& clock,
             ITransportView& view, IMessageBoxes& boxes, ILaterCalls* later = nullptr);
  ~TTransport();  // stops the clock and removes the tempo listener
  TTransport(const TTransport&) = delete;
  TTransport& operator=(const TTransport&) = delete;

  void Play();
  void Stop();
  // Plays where the JACK transport is, from the next Play on (none: on the
  // pattern's own grid from Play). The clock's thread reads the source's
  // clock position; start and stop are the caller's (the session's watch).
  void Follow(ITransportSource* source);
  bool Following() const { return Follow_ != nullptr; }
  // Free play steps on this server's frame clock from the next Play or tempo
  // change on (a JACK device): an overrun or a stall of the server moves no
  // later step off its frame. None: the steady clock's grid.
  void PlayOnFrames(ITransportSource* source) { Frames_ = source; }
  // The pattern's tempo text has changed. A failure is shown through
  // boxes.ShowError and leaves everything as it was; it never reaches the caller.
  void TempoChanged();

  // One hit of track, as the tick would send it from what the pattern plays
  // now (muted or not), and its note-off one step interval later: sent at
  // once, between ticks while playing. False when the track sends nothing
  // (no instrument, no velocity) or too many wait already.
  bool Audition(int track);
  // Any audition, sent the same way (a key's press or release).
  bool Audition(const TAudition& audition);

  // A step in whole milliseconds, as it is shown; the clock steps on Grid,
  // the exact sixteenths of the tempo.
  std::uint32_t StepInterval() const { return StepInterval_; }
  const TStepGrid& Grid() const { return Grid_; }
  // True while a clock runs (false in "shown as running, no clock").
  bool Running() const { return Running_; }
  // True from Play to Stop, with or without a clock.
  bool Playing() const { return Playing_; }
  // The step (0..15) the clock's last tick played; none since Play until its first.
  std::optional<int> SoundingStep() const { return Sequencer.SoundingStep(); }

 private:
  void StartClock();
  void StopClock();
  void ApplyTempo();
  // Serves the audition lane on this thread while no clock runs; due is the
  // moment a later call was made for.
  void ServeAuditions(std::optional<TMessageTime> due = std::nullopt);

  TDrumPattern& Pattern;
  TStepSequencer& Sequencer;
  TThreadRole& Sender;
  IStepClock& Clock;
  ITransportView& View;
  IMessageBoxes& Boxes;
  ILaterCalls* Later;
  ITransportSource* Follow_ = nullptr;
  ITransportSource* Frames_ = nullptr;
  std::int64_t FrameCount_ = 0;  // the frame grid's last step played; the clock's thread while it runs
  TAuditionLane Auditions_;

  std::uint32_t StepInterval_ = 1000;
  TStepGrid Grid_ = TStepGrid::Milliseconds(1000);  // where the clock's steps fall
  bool Running_ = false;                            // a clock runs
  bool Playing_ = false;                            // from Play to Stop: the device list and Play disabled
};

}  // namespace pulsimo
