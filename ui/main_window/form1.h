// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QMainWindow>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "app/session.h"
#include "core/message_boxes.h"
#include "input/key_event.h"
#include "ui/main_window/form1_controls.h"

namespace pulsimo {

class TForm2;
class TTrackRows;
class TTransportBar;
class TFileActions;
class TExportActions;
class TSettingsMenu;
class TKeyRouting;
class TStatusWatch;

// The main window: it shows the whole pattern but the drum parameters. It
// builds its controls, lays them out and orders them for Tab; its creation
// handler makes a controller for each panel and menu, and binds each control
// to its handler, which hands the event to that panel's controller.
//
// Threads: the user-interface thread only.
class TForm1 : public QMainWindow, public TForm1Controls {
  Q_OBJECT
 public:
  explicit TForm1(IMessageBoxes& boxes);
  ~TForm1() override;

  // Creation: opens the output, makes the NRPN dialog and the controllers,
  // binds the controls to the pattern. A failure of one step is reported and
  // the remaining steps still run, so that the window works.
  void FormCreate(TSession& session);
  // The close sequence: stop the clock, then close the output and write the
  // settings. Runs once, at the first close or at the end of the session; a
  // failure is reported and the program closes anyway.
  void FormClose();
  bool Closed() const { return Closed_; }
  // Under a session manager, closing the window (or Quit) hides it, then
  // calls hidden; the session manager ends the program.
  void HideOnClose(std::function<void()> hidden) { HideOnClose_ = std::move(hidden); }
  // Whether the pattern holds what the last file opened or saved holds.
  bool Modified() const;
  TForm2& Form2() { return *Form2_; }

  // Handlers.
  // The user's choice in a track's instrument list, and its NRPN button.
  void ComboBoxChange(int track);
  void BitBtnNrpnClick(int track);
  void BitBtn2Click();  // Play
  void BitBtn1Click();  // Stop
  void MIDIDevChange();
  void Label5Click();  // the volume back to 100
  void Label6Click();  // the tempo back to 120
  // Open, Clear all and closing ask first when the pattern has changes that
  // are not saved; Save / Discard / Cancel.
  void OpenClick();
  void OpenFile(const std::filesystem::path& file);
  // File > Import drum part from a MIDI file...: a song's drum part as a new pattern.
  void ImportDrumPartClick();
  void ImportDrumPartFile(const std::filesystem::path& file);
  void saveClick();
  void SaveAsClick();
  void NewClick();
  void OpenRecent(const std::filesystem::path& file);
  void clearClick();
  void QuitClick();
  void UndoClick();
  void RedoClick();
  void ExportMidiClick();
  void ExportWavClick();
  void ExportDrumSetupClick();
  void ExportDrumSetupIntoSongClick();
  void SendDrumSetupClick();
  void GetDrumSetupClick();
  // Space, wherever the focus is in this window: Play when stopped, else Stop.
  void PlayOrStop();
  // One hit of a track heard at once, stopped or playing; stores nothing.
  void Audition(int track);
  // A key of a MIDI keyboard: heard at once, as the track that holds its
  // note plays it; with a track's list or grid cell focused, it also chooses
  // that track's instrument.
  void KeyReceived(const TKeyEvent& key);
  bool ConnectInput(const std::string& source);
  void AuditionOnChoiceClick();
  void MidiInputClick();
  void FollowTransportClick();
  void ModuleClick();
  void StartWithBasicKitClick();
  void ChangedOnlyClick();
  void SoundFontClick();
  void UseSoundFont(const std::string& file);
  // The playhead's refresh: reads the step clock's position.
  void ShowPlayhead();

  // Written by the transport.
  void SetDeviceChoiceEnabled(bool enabled);
  void SetPlayEnabled(bool enabled);
  void SetStepIntervalText(const std::string& text);

 protected:
  void closeEvent(QCloseEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  void BuildControls();
  void BuildMenu();
  void BuildDialogs();
  void SetTabOrder();
  void Bind();
  template <class F>
  void Handle(F&& handler);

  IMessageBoxes& Boxes;
  bool Closed_ = false;
  std::function<void()> HideOnClose_;
  TSession* Session_ = nullptr;  // from FormCreate on
  TForm2* Form2_ = nullptr;      // a child of the window, from FormCreate on
  // The panels' controllers, from FormCreate on.
  std::unique_ptr<TTrackRows> Rows_;
  std::unique_ptr<TTransportBar> Bar_;
  std::unique_ptr<TFileActions> Files_;
  std::unique_ptr<TExportActions> Exports_;
  std::unique_ptr<TSettingsMenu> SettingsMenu_;
  std::unique_ptr<TKeyRouting> Keys_;
  std::unique_ptr<TStatusWatch> Watch_;
};

}  // namespace pulsimo
