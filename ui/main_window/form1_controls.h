// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QComboBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QRect>
#include <QScrollArea>
#include <QStatusBar>
#include <QTimer>
#include <array>
#include <memory>
#include <optional>

#include "core/drum_pattern.h"
#include "ui/main_window/grid_focus.h"
#include "ui/main_window/playhead.h"
#include "ui/widgets/click_label.h"
#include "ui/widgets/drop_down_list.h"
#include "ui/widgets/elided_label.h"
#include "ui/widgets/frame_box.h"
#include "ui/widgets/picture_button.h"
#include "ui/widgets/scaled_layout.h"
#include "ui/widgets/toggle_button.h"
#include "ui/widgets/track_bar.h"
#include "ui/widgets/up_down.h"

namespace pulsimo {

// The main window's controls under their object names, as the window builds
// them and its controllers show and read them.
//
// Threads: the user-interface thread only.
struct TForm1Controls {
  // The window they are in: the parent of its dialogs.
  QMainWindow* Window = nullptr;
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
  // Checkable, in each instrument list's context menu: keys of a MIDI keyboard choose the track's instrument.
  std::array<QAction*, TrackCount> ChooseByKey{};
  TClickLabel* Label6 = nullptr;
  QLineEdit* Edit9 = nullptr;
  TUpDown* UpDown9 = nullptr;
  QLabel* Label8 = nullptr;
  QLabel* Label7 = nullptr;
  TDropDownList* DrumSet = nullptr;
  TFrameBox* GroupBox9 = nullptr;
  TPictureButton* BitBtn1 = nullptr;
  TPictureButton* BitBtn2 = nullptr;
  TClickLabel* Label5 = nullptr;
  TTrackBar* Volume = nullptr;
  QLabel* VolumeValue = nullptr;  // the volume's number
  QLabel* Label4 = nullptr;
  TDropDownList* MIDIDev = nullptr;
  QStatusBar* StatusBar1 = nullptr;
  TElidedLabel* StatusPanel = nullptr;  // the status bar's one panel
  QMenuBar* MainMenu1 = nullptr;
  QMenu* N1 = nullptr;
  QAction* New = nullptr;
  QAction* Open = nullptr;
  QAction* ImportDrumPart = nullptr;
  QMenu* RecentMenu = nullptr;
  QMenu* ExampleMenu = nullptr;  // the example patterns installed with the program
  QAction* save = nullptr;
  QAction* SaveAs = nullptr;
  QAction* clear = nullptr;
  QAction* ExportMidi = nullptr;
  QAction* ExportWav = nullptr;
  QAction* ExportDrumSetup = nullptr;
  QAction* ExportDrumSetupIntoSong = nullptr;
  QAction* Quit = nullptr;
  QMenu* EditMenu = nullptr;
  QAction* Undo = nullptr;
  QAction* Redo = nullptr;
  QMenu* ToolsMenu = nullptr;
  QAction* SendDrumSetup = nullptr;  // while stopped
  QAction* GetDrumSetup = nullptr;   // while stopped
  QMenu* N2 = nullptr;               // settings
  QAction* SoundFont = nullptr;
  QAction* PlayingSoundFont = nullptr;   // shows which SoundFont plays; takes no click
  QAction* AuditionOnChoice = nullptr;   // checkable
  QAction* StartWithBasicKit = nullptr;  // checkable
  QAction* ChangedOnly = nullptr;        // checkable: a hit sends only what changed (5-pin MIDI)
  QAction* MidiInput = nullptr;          // checkable: keys received are heard
  QAction* FollowTransport = nullptr;    // checkable: play follows the JACK transport
  QMenu* ModuleMenu = nullptr;           // the module spoken to: GS or XG, one checked
  QAction* ModuleGs = nullptr;
  QAction* ModuleXg = nullptr;
  QMenu* InputMenu = nullptr;  // the sources to connect to "Pulsimo:in"
  QFileDialog* OpenDialog1 = nullptr;
  QFileDialog* SaveDialog1 = nullptr;
  QFileDialog* ExportDialog = nullptr;
  QFileDialog* ImportDialog = nullptr;  // a song's drum part
  QFileDialog* SongDialog = nullptr;    // the song a copy of takes the drum setup
  QScrollArea* Scroll = nullptr;        // holds Client; scrolls below the smallest size
  TScaledLayout* Layout = nullptr;
  TPlayhead* Playhead = nullptr;
  QTimer* PlayheadTimer = nullptr;
  QTimer* Timer1 = nullptr;          // never runs; holds the step interval
  QTimer* OutputWatch = nullptr;     // polls the output's health
  QTimer* TransportWatch = nullptr;  // polls the JACK transport while following it
  std::unique_ptr<TGridFocus> Grid;

  static constexpr int PlayheadRefreshMs = 30;
  static constexpr int OutputWatchMs = 250;
  static constexpr int TransportWatchMs = 10;

  // The track whose row frame widget is, if it is one.
  std::optional<int> TrackOfRow(const QWidget* widget) const;
  // The track a key of a MIDI keyboard chooses the instrument of: the one
  // whose instrument list is open, else the one whose Choose by key is on.
  std::optional<int> ChoosingTrack() const;
  // Where a column of steps lies across all tracks, in the client's coordinates.
  QRect StepColumn(int step) const;
  // The status bar's text; one longer than the bar ends in "…".
  void Tell(const QString& text) const { StatusPanel->setText(text); }
};

}  // namespace pulsimo
