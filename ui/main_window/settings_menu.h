// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

#include "app/session.h"
#include "ui/main_window/form1_controls.h"

namespace pulsimo {

// The Settings menu: the SoundFont the built-in synth plays, the switches
// (audition on choice, a basic kit, changed values only, the MIDI input)
// and the MIDI sources to connect to "Pulsimo:in".
class TSettingsMenu {
 public:
  TSettingsMenu(TForm1Controls& window, TSession& session);

  // A file dialog, then UseSoundFont.
  void SoundFontClick();
  // Plays the built-in synth with this SoundFont from now on and remembers
  // it; a file that cannot be used is reported and changes nothing.
  void UseSoundFont(const std::string& file);
  void AuditionOnChoiceClick() { Session_.SetAuditionOnChoice(Window_.AuditionOnChoice->isChecked()); }
  void StartWithBasicKitClick() { Session_.SetStartWithBasicKit(Window_.StartWithBasicKit->isChecked()); }
  void ChangedOnlyClick() { Session_.SetChangedOnly(Window_.ChangedOnly->isChecked()); }
  void MidiInputClick() { Session_.SetMidiInput(Window_.MidiInput->isChecked()); }
  void FollowTransportClick() { Session_.SetFollowTransport(Window_.FollowTransport->isChecked()); }
  // The module checked; refused while playing, when the check goes back.
  void ModuleClick();
  // The sources there are now, each time the menu opens.
  void ShowInputSources();
  // Connects a source ("JACK:client:port") and remembers it; false when it is not there.
  bool ConnectInput(const std::string& source) { return Session_.ConnectInput(source); }

 private:
  void ShowPlayingSoundFont();
  void ShowModule();

  TForm1Controls& Window_;
  TSession& Session_;
};

}  // namespace pulsimo
