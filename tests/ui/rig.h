// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The whole program on fakes of its platform: a scripted MIDI output service,
// a clock fired by hand, and waits that only record. Every fake writes to one
// log, with the status panel's text before each open and reset, and All Sound
// Off as the only message logged, so a test reads a whole sequence in the
// order it happened.

#include <QApplication>
#include <QTemporaryDir>
#include <QTest>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "device_choice/device_choice_views.h"
#include "output/output_service.h"
#include "sequencer/step_clock.h"
#include "tests/fakes/fake_output_service.h"
#include "tests/fakes/fake_step_clock.h"
#include "tests/fakes/fake_waits.h"
#include "ui/startup/application.h"
#include "ui/startup/program.h"
#include "ui/startup/window_translations.h"
#include "ui/widgets/message_boxes_qt.h"

namespace pulsimo::test {

using testing::TFakeOutputService;
using testing::TFakeStepClock;
using testing::TFakeWaits;
using testing::TLog;

// The program with fakes, its settings file in a fresh folder.
class TRig {
 public:
  // beforeStart runs once the parts exist, before start-up; settingsFile
  // replaces the settings file in the rig's folder; clock, when given,
  // replaces the fake clock (the real one, ticking on its own thread); synth
  // is the built-in synth's service for the SoundFont choice.
  explicit TRig(std::vector<std::string> devices = {"A", "B"}, const std::function<void(TRig&)>& beforeStart = nullptr,
                const std::filesystem::path& settingsFile = {}, IStepClock* clock = nullptr,
                TSynthOutputService* synth = nullptr);
  ~TRig();

  // Entries of the log that begin with prefix, in order.
  TLog Only(const std::string& prefix) const;

  TLog Log;
  QTemporaryDir Folder;
  std::filesystem::path SettingsFile;
  std::unique_ptr<TProgramSettings> ProgramSettings;
  TFakeOutputService Output{Log};
  TFakeStepClock Clock{Log, "clock "};
  TFakeWaits Waits{Log};
  TQtMessageBoxes Boxes;
  // The MIDI input: what the test plays on it, what it offers, what was connected.
  TKeyInput Keys;
  std::vector<std::string> InputSources = {"Keyboard:out"};
  std::vector<std::string> Connected;
  std::unique_ptr<TProgram> Program;

  TDrumPattern& Pattern() { return Program->Pattern(); }
  TForm1& Form1() { return Program->Form1(); }
  TForm2& Form2() { return Program->Form2(); }
  TEditHistory& History() { return Program->History(); }

  // The settings file's text, "" when it does not exist.
  std::string Settings() const;
  // Puts the status panel's text into the log, as it stands now.
  void LogStatus();
};

// The tests' desktop font: 8 points, which the window's design is drawn at
// without scaling.
void UseEightPointDesktopFont(QApplication& app);

// The translations as built, in the language of the test's locale, as the
// program installs them at start-up; installed while this lives.
class TBuildTranslations {
 public:
  explicit TBuildTranslations(QCoreApplication& app);

 private:
  TWindowTranslations Translations_;
};

// A window test's main: the application as the program makes it, the
// translations of the test's locale, the eight-point desktop font, then the test.
template <class TTest>
int RunWindowTest(int argc, char** argv) {
  TApplication app(argc, argv);
  TBuildTranslations translations(app);
  UseEightPointDesktopFont(app);
  TTest test;
  return QTest::qExec(&test, argc, argv);
}

}  // namespace pulsimo::test
