// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/main_window/transport_bar.h"

#include <QSignalBlocker>
#include <string>

#include "core/drum_lists.h"

namespace pulsimo {

namespace {
// The controls whose changes in a row are one step of undo.
constexpr int TempoControl = 100;
// Must differ from TempoControl, so that a run of kit choices and a run of tempo steps are not
// taken for the same control.
constexpr int KitControl = 300;
}  // namespace

// The handlers below change the pattern through the history, and the controls follow through
// ShowChange. The one call with All fills them at the start, before anything has changed.
TTransportBar::TTransportBar(TForm1Controls& window, TSession& session) : Window_(window), Session_(session) {
  Subscription_ = Session_.Pattern().Subscribe([this](const TPatternChange& change) { ShowChange(change); });
  ShowChange({TPatternField::All});
}

// The subscribed callback holds this object's pointer, so it has to be gone before the object is.
TTransportBar::~TTransportBar() { Session_.Pattern().Unsubscribe(Subscription_); }

void TTransportBar::Play() { Session_.Play(); }

void TTransportBar::Stop() { Session_.Stop(); }

void TTransportBar::PlayOrStop() {
  // Stopping is possible whatever the state of BitBtn2; only starting depends on its being
  // enabled.
  if (Session_.Playing())
    Stop();
  else if (Window_.BitBtn2->isEnabled())
    Play();
}

void TTransportBar::TempoStepped(int value) {
  Session_.History().Edit([&](TDrumPattern& p) { p.SetTempo(std::to_string(value)); }, TempoControl);
}

void TTransportBar::TempoBack() {
  // Passes no control number, unlike TempoStepped.
  Session_.History().Edit([](TDrumPattern& p) { p.SetTempo("120"); });
}

void TTransportBar::KitChosen(int index) {
  Session_.History().Edit([&](TDrumPattern& p) { p.SetDrumKit(index); }, KitControl);
  // Comes after the edit, so that the pattern already holds the new kit when the hit is asked for.
  Session_.HearChoice(0);  // the first track's hit in the new kit
}

void TTransportBar::VolumeMoved(int value) {
  // The volume is no part of the content: no step of undo.
  if (value != Session_.Pattern().Volume()) Session_.History().Edit([&](TDrumPattern& p) { p.SetVolume(value); });
}

void TTransportBar::VolumeBack() {
  Session_.History().Edit([](TDrumPattern& p) { p.SetVolume(100); });
}

void TTransportBar::DeviceChosen() { Session_.SwitchDevice(); }

void TTransportBar::DevicesShown() { Session_.RefreshDevices(); }

void TTransportBar::ShowPlayhead() {
  const std::optional<int> step = Session_.SoundingStep();
  if (!Session_.Playing()) return StopPlayhead();
  // With no step sounding, the mark stays where it was.
  if (step) Window_.Playhead->Mark(*step, Window_.StepColumn(*step));
}

void TTransportBar::StopPlayhead() {
  Window_.PlayheadTimer->stop();
  // A step of -1 with an empty column stands for no mark.
  Window_.Playhead->Mark(-1, {});
}

void TTransportBar::ShowChange(const TPatternChange& change) {
  const TDrumPattern& pattern = Session_.Pattern();
  const bool all = change.What == TPatternField::All;
  if (all || change.What == TPatternField::Tempo) Window_.Edit9->setText(QString::fromStdString(pattern.Tempo()));
  if (all || change.What == TPatternField::DrumKit) {
    const int kit = pattern.DrumKit();
    // A kit outside 0 to KitCount - 1 selects nothing: a pattern with kit KitCount gives index -1.
    Window_.DrumSet->setCurrentIndex(kit >= 0 && kit < KitCount ? kit : -1);
  }
  if (all || change.What == TPatternField::Volume) {
    // setValue would otherwise signal this change as if the user had moved the control.
    const QSignalBlocker block(Window_.Volume);
    Window_.Volume->setValue(pattern.Volume());
    // The number follows the pattern, whoever changed it.
    Window_.VolumeValue->setText(QString::number(pattern.Volume()));
    // The text's width changes with its digits, as from 99 to 100.
    Window_.VolumeValue->adjustSize();
  }
}

}  // namespace pulsimo
