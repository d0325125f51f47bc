// SPDX-License-Identifier: GPL-3.0-or-later
#include "sequencer/transport.h"

#include <stdexcept>

#include "sequencer/step_interval.h"

namespace pulsimo {

TTransport::TTransport(TDrumPattern& pattern, TStepSequencer& sequencer, IStepTimer& timer, ITransportView& view,
                       IMessageBoxes& boxes)
    : Pattern(pattern), Sequencer(sequencer), Timer(timer), View(view), Boxes(boxes) {
  // The initial tempo counts as a change, so the first Play steps at the tempo
  // the field shows rather than once a second.
  TempoChanged();
  Pattern.SetTempoListener([this] { TempoChanged(); });
}

TTransport::~TTransport() {
  Pattern.SetTempoListener(nullptr);
  if (Running_) Timer.Stop();
}

void TTransport::StartTimer() {
  Running_ = Timer.Start(StepInterval_, [this] { Sequencer.StepTick(); });
}

void TTransport::Play() {
  // The button is disabled from Play to Stop, the clockless state included; a
  // stray request then is ignored.
  if (Playing_) return;
  Sequencer.CurrentStep.store(1);
  StartTimer();
  Playing_ = true;
  View.SetDeviceChoiceEnabled(false);
  View.SetPlayEnabled(false);
}

void TTransport::Stop() {
  if (Running_) {
    Timer.Stop();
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
    Timer.Stop();
    Running_ = false;
    StartTimer();  // CurrentStep goes on where it was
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
