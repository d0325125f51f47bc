// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/main_window/track_rows.h"

#include <QCoreApplication>
#include <string>

#include "core/default_drum_params.h"
#include "core/drum_lists.h"
#include "ui/widgets/instrument_names.h"

namespace pulsimo {

namespace {
struct TTexts {
  Q_DECLARE_TR_FUNCTIONS(pulsimo::TForm1)
};

// The controls whose changes in a row are one step of undo.
constexpr int VelocityControl = 1;      // + the track
constexpr int InstrumentControl = 200;  // + the track
}  // namespace

TTrackRows::TTrackRows(TForm1Controls& window, TSession& session, TForm2& form2)
    : Window_(window), Session_(session), Form2_(form2) {
  Subscription_ = Session_.Pattern().Subscribe([this](const TPatternChange& change) { ShowChange(change); });
  for (int t = 0; t < TrackCount; ++t) ShowTrack(t);
}

TTrackRows::~TTrackRows() { Session_.Pattern().Unsubscribe(Subscription_); }

void TTrackRows::StepClick(int track, int step) {
  Session_.History().Edit([&](TDrumPattern& p) { p.ToggleStep(track, step); });
  // A step set is heard, as a choice is.
  if (Session_.Pattern().Track(track).Steps[step]) Session_.HearChoice(track);
}

void TTrackRows::MuteClick(int track) {
  Session_.History().Edit([&](TDrumPattern& p) { p.ToggleMute(track); });
}

void TTrackRows::InstrumentChosen(int track) {
  const int row = Window_.ComboBox[track]->currentIndex();
  const int index = row < 0 ? -1 : InstrumentAtRow(row);
  // Arrow steps through the list in a row are one step of undo.
  if (index >= 0)
    Session_.History().Edit([&](TDrumPattern& p) { ChooseInstrument(p, track, index); }, InstrumentControl + track);
  Session_.HearChoice(track);
}

void TTrackRows::VelocityStepped(int track, int value) {
  Session_.History().Edit([&](TDrumPattern& p) { p.SetVelocity(track, std::to_string(value)); },
                          VelocityControl + track);
}

void TTrackRows::NrpnClick(int track) {
  Form2_.EditTrack = track;
  Form2_.FillEdits();
  Form2_.exec();
}

void TTrackRows::ShowChange(const TPatternChange& change) {
  switch (change.What) {
    case TPatternField::Step: {
      const TDrumTrack& track = Session_.Pattern().Track(change.Track);
      Window_.SpeedButton[change.Track][change.Step]->SetDown(track.Steps[change.Step]);
      NameStep(change.Track, change.Step);
      // A step set where nothing can sound says why.
      if (track.Steps[change.Step] && track.Instrument < 0)
        Window_.Tell(TTexts::tr("Track %1 has no instrument: its steps make no sound").arg(change.Track + 1));
      break;
    }
    case TPatternField::Muted:
    case TPatternField::Instrument:
    case TPatternField::Velocity: ShowTrack(change.Track); break;
    case TPatternField::All:
      for (int t = 0; t < TrackCount; ++t) ShowTrack(t);
      break;
    default: break;  // the parameters show in the NRPN dialog; the rest in the transport bar
  }
}

void TTrackRows::ShowTrack(int t) {
  const TDrumTrack& track = Session_.Pattern().Track(t);
  for (int s = 0; s < StepCount; ++s) {
    Window_.SpeedButton[t][s]->SetDown(track.Steps[s]);
    Window_.SpeedButton[t][s]->SetDimmed(track.Instrument < 0);
  }
  Window_.Mute[t]->SetDown(track.Muted);
  Window_.ComboBox[t]->setCurrentIndex(track.Instrument < 0 ? -1 : InstrumentRow(track.Instrument));  // -1: no entry
  Window_.Edit[t]->setText(QString::fromStdString(track.Velocity));
  // What a screen reader says of them: the track, and the state the drawing shows.
  Window_.Mute[t]->setAccessibleName(track.Muted ? TTexts::tr("Track %1, muted").arg(t + 1)
                                                 : TTexts::tr("Track %1, not muted").arg(t + 1));
  for (int s = 0; s < StepCount; ++s) NameStep(t, s);
}

void TTrackRows::NameStep(int t, int s) {
  const TDrumTrack& track = Session_.Pattern().Track(t);
  const QString instrument = track.Instrument < 0 ? TTexts::tr("no instrument") : InstrumentName(track.Instrument);
  Window_.SpeedButton[t][s]->setAccessibleName(
      (track.Steps[s] ? TTexts::tr("Track %1, %2, step %3, set") : TTexts::tr("Track %1, %2, step %3, not set"))
          .arg(t + 1)
          .arg(instrument)
          .arg(s + 1));
}

}  // namespace pulsimo
