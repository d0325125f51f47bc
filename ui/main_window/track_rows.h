// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "app/session.h"
#include "ui/main_window/form1_controls.h"
#include "ui/nrpn_dialog/form2.h"

namespace pulsimo {

// The eight track rows: each shows its track (mute, instrument, velocity,
// steps) as the pattern changes, and edits it through the history.
class TTrackRows {
 public:
  TTrackRows(TForm1Controls& window, TSession& session, TForm2& form2);
  ~TTrackRows();
  TTrackRows(const TTrackRows&) = delete;
  TTrackRows& operator=(const TTrackRows&) = delete;

  void StepClick(int track, int step);
  void MuteClick(int track);
  // The user's choice in a track's instrument list: the instrument with its defaults.
  void InstrumentChosen(int track);
  void VelocityStepped(int track, int value);
  // The track's NRPN dialog, modal.
  void NrpnClick(int track);

 private:
  void ShowChange(const TPatternChange& change);
  void ShowTrack(int track);
  // A step's name for a screen reader: its track, instrument, place and state.
  void NameStep(int track, int step);

  TForm1Controls& Window_;
  TSession& Session_;
  TForm2& Form2_;
  int Subscription_ = 0;
};

}  // namespace pulsimo
