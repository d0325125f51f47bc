// SPDX-License-Identifier: GPL-3.0-or-later
#include "sequencer/transport.h"

#include <algorithm>
#include <stdexcept>

#include "sequencer/step_interval.h"

namespace pulsimo {

TTransport::TTransport(TDrumPattern& pattern, TStepSequencer& sequencer, TThreadRole& sender, IStepClock& clock,
                       ITransportView& view, IMessageBoxes& boxes, ILaterCalls* later)
    : Pattern(pattern), Sequencer(sequencer), Sender(sender), Clock(clock), View(view), Boxes(boxes), Later(later) {
  // The initial tempo counts as a change, so the first Play steps at the tempo
  // the field shows rather than once a second.
  TempoChanged();
  Pattern.SetTempoListener([this] { TempoChanged(); });
}

TTransport::~TTransport() {
  Pattern.SetTempoListener(nullptr);
  if (Later) Later->CancelAll();
  if (Running_) StopClock();
}

void TTransport::StartClock() {
  if (Later) Later->CancelAll();  // the clock's thread serves the lane from now on
  Sender.Free();                  // the clock's thread takes it with its first send
  // An output that places the steps on their frames is handed them ahead.
  Clock.SetLead(Sequencer.Output.Lead());
  const auto between = [this](TMessageTime now) { return Auditions_.Serve(Sequencer.Output, now); };
  if (Follow_) {
    // The tempo the steps take without a timebase master; a change restarts the clock.
    const auto tempo = static_cast<std::int32_t>(Grid_.SpanNs == TStepGrid::Sixteenths(1).SpanNs ? Grid_.Divisor : 120);
    ITransportSource* source = Follow_;
    Running_ = Clock.Follow(
        [source, tempo](TMessageTime after) { return NextFollowedStep(source->ClockPosition(), after, tempo); },
        [this](const TScheduledStep& step) {
          Sequencer.Output.DropLaterThan(step.Interval);
          Sequencer.PlayStep(step.Step, step.At);
        },
        between);
  } else {
    // A step later than a step when the output can send it is left out: a stall brings no burst.
    Sequencer.Output.DropLaterThan(Grid_.At(1));
    const TTransportPosition now = Frames_ ? Frames_->WindowPosition() : TTransportPosition{};
    if (now.Known) {
      // On the server's frames, from the one a message sent now sounds on,
      // each step once and in order; a late one goes, for the JACK output
      // leaves out and counts what is too late.
      ITransportSource* source = Frames_;
      const double start = FrameOfMoment(now, TMessageClock::now());
      const TStepGrid grid = Grid_;
      const int first = Sequencer.CurrentStep.load(std::memory_order_relaxed) - 1;
      FrameCount_ = 0;
      Running_ = Clock.Follow(
          [this, source, start, grid, first](TMessageTime) {
            return NextFrameStep(source->ClockPosition(), FrameCount_, start, grid, first, TMessageClock::now());
          },
          [this](const TScheduledStep& step) {
            FrameCount_ = step.Count;
            Sequencer.StepTickAt(step.Step, step.At);
          },
          between, true);
    } else {
      Running_ = Clock.Start(
          Grid_, [this](TMessageTime at) { Sequencer.StepTick(at); }, between);
    }
  }
  if (!Running_) ServeAuditions();
}

void TTransport::StopClock() {
  Clock.Stop();  // joined: its thread sends and reads no more
  Running_ = false;
  Sequencer.Output.DropLaterThan(std::chrono::nanoseconds::zero());
  Sender.Free();
  Pattern.HandOnPlayingSnapshot();
}

bool TTransport::Audition(int track) {
  const std::optional<TAudition> audition =
      AuditionOf(Pattern.Snapshot(), track, std::chrono::milliseconds(StepInterval_));
  return audition && Audition(*audition);
}

bool TTransport::Audition(const TAudition& audition) {
  if (!Auditions_.Post(audition)) return false;
  if (Running_)
    Clock.Wake();
  else
    ServeAuditions();
  return true;
}

void TTransport::ServeAuditions(std::optional<TMessageTime> due) {
  // A timer may fire a little early; what it was set for is due all the same.
  const TMessageTime now = std::max(TMessageClock::now(), due.value_or(TMessageTime{}));
  const std::optional<TMessageTime> next = Auditions_.Serve(Sequencer.Output, now);
  if (next && Later) {
    Later->CancelAll();
    Later->CallAfter(*next - now, [this, next] {
      if (!Running_) ServeAuditions(next);
    });
  }
}

void TTransport::Follow(ITransportSource* source) {
  if (source == Follow_) return;
  Follow_ = source;
  if (Running_) {
    StopClock();
    StartClock();
  }
}

void TTransport::Play() {
  // The button is disabled from Play to Stop, the clockless state included; a
  // stray request then is ignored.
  if (Playing_) return;
  Sequencer.Rewind();
  StartClock();
  Playing_ = true;
  View.SetDeviceChoiceEnabled(false);
  View.SetPlayEnabled(false);
}

void TTransport::Stop() {
  if (Running_) {
    StopClock();
    // The step that sounds is closed: a recording of the output gets no hanging note.
    Sequencer.Release(Pattern.Snapshot(), TMessageClock::now());
    ServeAuditions();  // note-offs still waiting come from here now
  }
  Playing_ = false;
  View.SetDeviceChoiceEnabled(true);
  View.SetPlayEnabled(true);
}

void TTransport::ApplyTempo() {
  const TTempoInterval tempo = StepIntervalForTempoText(Pattern.Tempo());
  if (!tempo.Interval) throw std::runtime_error(tempo.Failure);

  StepInterval_ = *tempo.Interval;
  Grid_ = TempoGrid(Pattern.Tempo(), StepInterval_);
  View.SetStepIntervalText(std::to_string(StepInterval_));
  if (Running_) {
    StopClock();
    StartClock();  // CurrentStep goes on where it was; the lane too
  }
}

void TTransport::TempoChanged() {
  // A failure ends the tempo change and is reported here, so that whoever set
  // the tempo goes on.
  try {
    ApplyTempo();
  } catch (const std::exception& e) {
    Boxes.ShowError(e.what());
  }
}

}  // namespace pulsimo
