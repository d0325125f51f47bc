// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QComboBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QTimer>
#include <array>
#include <cstdint>
#include <filesystem>
#include <string>

#include "core/drum_pattern.h"
#include "core/message_boxes.h"
#include "ui/click_label.h"
#include "ui/drop_down_list.h"
#include "ui/frame_box.h"
#include "ui/picture_button.h"
#include "ui/toggle_button.h"
#include "ui/track_bar.h"
#include "ui/up_down.h"

namespace pulsimo {

class TForm2;
class TDeviceChoice;
class TTransport;
class TSynthOutputService;

// The main window. It shows the whole pattern but the drum parameters, and
// binds each control to the pattern, the device choice and the transport; the
// only logic of its own is the two caption clicks.
class TForm1 : public QMainWindow {
  Q_OBJECT
 public:
  TForm1(TDrumPattern& pattern, IMessageBoxes& boxes);
  ~TForm1() override;

  // The device choice and the transport the window drives; set before FormCreate.
  void SetLinks(TDeviceChoice* deviceChoice, TTransport* transport);
  void SetForm2(TForm2* form2) { Form2_ = form2; }
  void SetSynth(TSynthOutputService* synth) { Synth_ = synth; }

  // Creation: opens the output, binds the controls to the pattern, and makes
  // the default drum parameters ready. A failure of one step is reported and
  // the remaining steps still run, so that the window works.
  void FormCreate();
  // The close sequence: stop the clock, then close the output and write the
  // settings. Runs once, at the first close or at the end of the session; a
  // failure is reported and the program closes anyway.
  void FormClose();
  bool Closed() const { return Closed_; }

  std::int32_t GetTrackParam(int track, int index) const;
  void SetTrackParam(int track, int index, std::int32_t value);

  // Handlers.
  // The user's choice in a track's instrument list, and its NRPN button.
  void ComboBoxChange(int track);
  void BitBtnNrpnClick(int track);
  void BitBtn2Click();
  void BitBtn1Click();
  void MIDIDevChange();
  void Label5Click();
  void Label6Click();
  void OpenClick();
  // Opens a pattern file as Open does once its dialog gave the file.
  void OpenFile(const std::filesystem::path& file);
  void saveClick();
  void clearClick();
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
  QLabel* Label4 = nullptr;
  TDropDownList* MIDIDev = nullptr;
  QStatusBar* StatusBar1 = nullptr;
  QLabel* StatusPanel = nullptr;  // the status bar's one panel
  QMenuBar* MainMenu1 = nullptr;
  QMenu* N1 = nullptr;
  QAction* Open = nullptr;
  QAction* save = nullptr;
  QAction* clear = nullptr;
  QMenu* N2 = nullptr;  // settings
  QAction* SoundFont = nullptr;
  QFileDialog* OpenDialog1 = nullptr;
  QFileDialog* SaveDialog1 = nullptr;
  QTimer* Timer1 = nullptr;  // never runs; holds the step interval
  QTimer* OutputWatch = nullptr;  // polls the output's health
  static constexpr int OutputWatchMs = 250;

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void BuildControls();
  void BuildMenu();
  void BuildDialogs();
  void SetTabOrder();
  void Bind();
  void ShowChange(const TPatternChange& change);
  void WatchOutput();
  void ShowTrack(int track);
  void ShowAll();
  template <class F>
  void Handle(F&& handler);

  TDrumPattern& Pattern;
  IMessageBoxes& Boxes;
  TDeviceChoice* DeviceChoice_ = nullptr;
  TTransport* Transport_ = nullptr;
  TForm2* Form2_ = nullptr;
  TSynthOutputService* Synth_ = nullptr;
  int Subscription_ = 0;
  bool Closed_ = false;
};

}  // namespace pulsimo
