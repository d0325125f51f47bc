// SPDX-License-Identifier: GPL-3.0-or-later
#include "sequencer/transport.h"

#include <stdexcept>

#include "sequencer/step_interval.h"

namespace pulsimo {

TTransport::TTransport(TDrumPattern& pattern, TStepSequencer& sequencer, IStepClock& clock, ITransportView& view,
                       IMessageBoxes& boxes)
    : Pattern(pattern), Sequencer(sequencer), Clock(clock), View(view), Boxes(boxes) {
  // The initial tempo counts as a change, so the first Play steps at the tempo
  // the field shows rather than once a second.
  TempoChanged();
  Pattern.SetTempoListener([this] { TempoChanged(); });
}

TTransport::~TTransport() {
  Pattern.SetTempoListener(nullptr);
  if (Running_) Clock.Stop();
}

void TTransport::StartClock() {
  Running_ = Clock.Start(StepInterval_, [this](TMessageTime at) { Sequencer.StepTick(at); });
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
    Clock.Stop();
    Running_ = false;
  }
  Playing_ = false;
  View.SetDeviceChoiceEnabled(true);
  View.SetPlayEnabled(true);
}

void TTransport::ApplyTempo() {
  const TTempoInterval tempo = StepIntervalForTempoText(Pattern.Tempo());
  if (!tempo.Interval) throw std::runtime_error(tempo.Failure);

  StepInterval_ = *tempo.Interval;
  View.SetStepIntervalText(std::to_string(StepInterval_));
  if (Running_) {
    Clock.Stop();
    Running_ = false;
    StartClock();  // CurrentStep goes on where it was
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
