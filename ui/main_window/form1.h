// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QComboBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QScrollArea>
#include <QStatusBar>
#include <QTimer>
#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/drum_pattern.h"
#include "core/edit_history.h"
#include "core/message_boxes.h"
#include "files/program_settings.h"
#include "input/key_event.h"
#include "input/key_port.h"
#include "ui/main_window/grid_focus.h"
#include "ui/main_window/playhead.h"
#include "ui/widgets/click_label.h"
#include "ui/widgets/drop_down_list.h"
#include "ui/widgets/frame_box.h"
#include "ui/widgets/picture_button.h"
#include "ui/widgets/scaled_layout.h"
#include "ui/widgets/toggle_button.h"
#include "ui/widgets/track_bar.h"
#include "ui/widgets/up_down.h"

namespace pulsimo {

class TForm2;
class TDeviceChoice;
class TTransport;
class TSynthOutputService;
class TStepSequencer;
class TSpacedSender;

// The main window. It shows the whole pattern but the drum parameters, and
// binds each control to the pattern, the device choice and the transport. Of
// its own it keeps the user's edits for undo, knows whether the pattern is
// saved, marks the step being played, and exports.
class TForm1 : public QMainWindow {
  Q_OBJECT
 public:
  // The pattern is read through history and changed only through it.
  TForm1(TEditHistory& history, IMessageBoxes& boxes);
  ~TForm1() override;

  // The device choice and the transport the window drives; set before FormCreate.
  void SetLinks(TDeviceChoice* deviceChoice, TTransport* transport, const TStepSequencer* sequencer = nullptr);
  void SetForm2(TForm2* form2) { Form2_ = form2; }
  // What sends the drum setup to the device, a module's gap apart; set before FormCreate.
  void SetDrumSetupSender(TSpacedSender* sender) { DrumSetupSender_ = sender; }
  void SetSynth(TSynthOutputService* synth, TProgramSettings* settings) {
    Synth_ = synth;
    Settings_ = settings;
  }

  // Creation: opens the output, binds the controls to the pattern, and makes
  // the default drum parameters ready. A failure of one step is reported and
  // the remaining steps still run, so that the window works.
  void FormCreate();
  // The close sequence: stop the clock, then close the output and write the
  // settings. Runs once, at the first close or at the end of the session; a
  // failure is reported and the program closes anyway.
  void FormClose();
  bool Closed() const { return Closed_; }

  // Handlers.
  // The user's choice in a track's instrument list, and its NRPN button.
  void ComboBoxChange(int track);
  void BitBtnNrpnClick(int track);
  void BitBtn2Click();
  void BitBtn1Click();
  void MIDIDevChange();
  void Label5Click();
  void Label6Click();
  // Open, Clear all and closing ask first when the pattern has changes that
  // are not saved; Save / Discard / Cancel.
  void OpenClick();
  // Opens a pattern file as Open does once its dialog gave the file.
  void OpenFile(const std::filesystem::path& file);
  // Save writes the pattern's own file at once; only a new pattern asks for a name.
  void saveClick();
  // Always asks for a name.
  void SaveAsClick();
  // A new pattern in place of this one, asking first when it has changes.
  void NewClick();
  // A file of the recent-files menu; one no longer there goes from the list.
  void OpenRecent(const std::filesystem::path& file);
  void clearClick();
  void QuitClick();
  void UndoClick();
  void RedoClick();
  // Exports: a file dialog, the number of bars, then the file written whole.
  // The WAV file is rendered on a thread of its own behind a progress dialog
  // that can cancel it.
  void ExportMidiClick();
  void ExportWavClick();
  // The drum setup as GS exclusive messages: into a .syx file, or to the
  // device (stopped only), a module's gap apart.
  void ExportDrumSetupClick();
  void SendDrumSetupClick();
  // Space, wherever the focus is in this window: Play when stopped, else Stop.
  void PlayOrStop();
  // One hit of a track heard at once, stopped or playing; stores nothing.
  void Audition(int track);
  // A key of a MIDI keyboard: heard at once, as the track that holds its
  // note plays it; with a track's list or grid cell focused, it also chooses
  // that track's instrument.
  void KeyReceived(const TKeyEvent& key);
  // The MIDI input ports the Settings menu connects; set before FormCreate.
  void SetKeyPorts(std::vector<TKeyPort> ports) { KeyPorts_ = std::move(ports); }
  // Connects a source ("JACK:client:port") and remembers it; false when it is not there.
  bool ConnectInput(const std::string& source);
  // The Settings menu's switches, remembered in the settings file.
  void AuditionOnChoiceClick();
  void MidiInputClick();
  void StartWithBasicKitClick();
  void ChangedOnlyClick();
  // Whether the pattern holds what the last file opened or saved holds.
  bool Modified() const { return History.Modified(); }
  // Every edit of the user's goes through it, for undo.
  TEditHistory& History;
  // The playhead's refresh: reads the step clock's position.
  void ShowPlayhead();
  // Where a column of steps lies across all tracks, in the client's coordinates.
  QRect StepColumn(int step) const;
  // The settings menu's SoundFont item: a file dialog, then UseSoundFont.
  void SoundFontClick();
  // Plays the built-in synth with this SoundFont from now on and remembers
  // it; a file that cannot be used is reported and changes nothing.
  void UseSoundFont(const std::string& file);

  // Written by the transport.
  void SetDeviceChoiceEnabled(bool enabled);
  void SetPlayEnabled(bool enabled);
  void SetStepIntervalText(const std::string& text);

  // Controls, under their object names.
  QWidget* Client = nullptr;
  QLabel* Label1 = nullptr;
  QLabel* Label2 = nullptr;
  QLabel* Label3 = nullptr;
  QLabel* Label9 = nullptr;
  std::array<TFrameBox*, TrackCount> GroupBox{};
  std::array<TToggleButton*, TrackCount> Mute{};
  std::array<QComboBox*, TrackCount> ComboBox{};
  std::array<QLineEdit*, TrackCount> Edit{};
  std::array<TUpDown*, TrackCount> UpDown{};
  std::array<std::array<TToggleButton*, StepCount>, TrackCount> SpeedButton{};
  std::array<TPictureButton*, TrackCount> NrpnButton{};  // BitBtn3 .. BitBtn10
  TClickLabel* Label6 = nullptr;
  QLineEdit* Edit9 = nullptr;
  TUpDown* UpDown9 = nullptr;
  QLabel* Label8 = nullptr;
  QLabel* Label7 = nullptr;
  QComboBox* DrumSet = nullptr;
  TFrameBox* GroupBox9 = nullptr;
  TPictureButton* BitBtn1 = nullptr;
  TPictureButton* BitBtn2 = nullptr;
  TClickLabel* Label5 = nullptr;
  TTrackBar* Volume = nullptr;
  QLabel* VolumeValue = nullptr;  // the volume's number
  QLabel* Label4 = nullptr;
  TDropDownList* MIDIDev = nullptr;
  QStatusBar* StatusBar1 = nullptr;
  QLabel* StatusPanel = nullptr;  // the status bar's one panel
  QMenuBar* MainMenu1 = nullptr;
  QMenu* N1 = nullptr;
  QAction* New = nullptr;
  QAction* Open = nullptr;
  QMenu* RecentMenu = nullptr;
  QAction* save = nullptr;
  QAction* SaveAs = nullptr;
  QAction* clear = nullptr;
  QAction* ExportMidi = nullptr;
  QAction* ExportWav = nullptr;
  QAction* ExportDrumSetup = nullptr;
  QAction* Quit = nullptr;
  QMenu* EditMenu = nullptr;
  QAction* Undo = nullptr;
  QAction* Redo = nullptr;
  QMenu* ToolsMenu = nullptr;
  QAction* SendDrumSetup = nullptr;  // while stopped
  QMenu* N2 = nullptr;               // settings
  QAction* SoundFont = nullptr;
  QAction* PlayingSoundFont = nullptr;   // shows which SoundFont plays; takes no click
  QAction* AuditionOnChoice = nullptr;   // checkable
  QAction* StartWithBasicKit = nullptr;  // checkable
  QAction* ChangedOnly = nullptr;        // checkable: a hit sends only what changed (5-pin MIDI)
  QAction* MidiInput = nullptr;          // checkable: keys received are heard
  QMenu* InputMenu = nullptr;            // the sources to connect to "Pulsimo:in"
  QFileDialog* OpenDialog1 = nullptr;
  QFileDialog* SaveDialog1 = nullptr;
  QFileDialog* ExportDialog = nullptr;
  QScrollArea* Scroll = nullptr;  // holds Client; scrolls below the smallest size
  TScaledLayout* Layout = nullptr;
  TPlayhead* Playhead = nullptr;
  QTimer* PlayheadTimer = nullptr;
  static constexpr int PlayheadRefreshMs = 30;
  QTimer* Timer1 = nullptr;       // never runs; holds the step interval
  QTimer* OutputWatch = nullptr;  // polls the output's health
  static constexpr int OutputWatchMs = 250;

 protected:
  void closeEvent(QCloseEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void BuildControls();
  void BuildMenu();
  void BuildDialogs();
  void SetTabOrder();
  void Bind();
  void ShowChange(const TPatternChange& change);
  void WatchOutput();
  void ShowKitLabels();
  // Tells once when the busiest step outlasts a step on a 5-pin MIDI cable.
  void WarnOfSlowSteps();
  void ShowTrack(int track);
  void ShowAll();
  void ShowHistory();
  // Asks about unsaved changes; true when the pattern may be replaced.
  bool MaySetPatternAside();
  // Save's dialog and the save; true once saved.
  bool SaveToChosenFile();
  void SaveTo(const std::filesystem::path& file);
  // The file opened or saved goes to the top of the recent files.
  void Remember(const std::filesystem::path& file);
  void ShowRecentFiles();
  void ShowPlayingSoundFont();
  // Where a file dialog starts: the pattern's folder, else the last one used.
  QString StartFolder() const;
  void StartIn(QFileDialog& dialog) const;
  void RememberFolder(const QFileDialog& dialog);
  void Export(bool wav);
  // The export dialog for a file of one kind, named after the pattern; none when cancelled.
  std::optional<std::filesystem::path> AskExportFile(const QString& title, const QString& filter,
                                                     const QString& suffix);
  // A choice just made in a list is heard, when stopped and the setting says so.
  void HearChoice(int track);
  bool Stopped() const;
  std::optional<int> TrackOfRow(const QWidget* widget) const;
  // An edit where 1 to 8 are typed rather than heard.
  bool TakesTypedDigits(const QWidget* widget) const;
  // The track whose list or grid cell has the focus, if one has.
  std::optional<int> TrackInFocus() const;
  void ShowInputSources();
  void StartPlayhead();
  void StopPlayhead();
  template <class F>
  void Handle(F&& handler);

  const TDrumPattern& Pattern;
  IMessageBoxes& Boxes;
  TDeviceChoice* DeviceChoice_ = nullptr;
  TTransport* Transport_ = nullptr;
  TForm2* Form2_ = nullptr;
  TSynthOutputService* Synth_ = nullptr;
  TProgramSettings* Settings_ = nullptr;  // the program's, for the SoundFont chosen
  const TStepSequencer* Sequencer_ = nullptr;
  TSpacedSender* DrumSetupSender_ = nullptr;
  bool SlowStepsTold_ = false;  // until the steps fit again or the setting changes
  int Subscription_ = 0;
  bool Closed_ = false;
  std::optional<std::filesystem::path> File_;
  std::unique_ptr<TGridFocus> Grid_;
  std::vector<TKeyPort> KeyPorts_;
};

}  // namespace pulsimo
