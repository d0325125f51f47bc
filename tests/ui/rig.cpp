// SPDX-License-Identifier: GPL-3.0-or-later
#include "rig.h"

#include <algorithm>
#include <fstream>
#include <sstream>

#include "core/translation.h"
#include "midi/gs_messages.h"

namespace pulsimo::test {

namespace {
// Set by the constructor and cleared by the destructor. The output hooks capture nothing and reach
// the rig through this one pointer, so one rig at a time can have its status logged.
TRig* Current = nullptr;  // for the fakes that note the status panel
}

void TRig::LogStatus() { Log.push_back("status " + Form1().StatusPanel->text().toStdString()); }

namespace {
// Runs as the argument of the Translations_ initializer, so the locale folder is chosen before
// TWindowTranslations is built.
std::filesystem::path BuildShare() {
  UseTranslations(std::filesystem::path(PULSIMO_BUILD_SHARE) / "locale");
  return PULSIMO_BUILD_SHARE;
}
}  // namespace

void UseEightPointDesktopFont(QApplication& app) {
  QFont font = app.font();
  font.setPointSize(8);
  app.setFont(font);
}

TBuildTranslations::TBuildTranslations(QCoreApplication& app) : Translations_(app, BuildShare()) {}

TRig::TRig(std::vector<std::string> devices, const std::function<void(TRig&)>& beforeStart,
           const std::filesystem::path& settingsFile, IStepClock* clock, TSynthOutputService* synth) {
  Current = this;
  Output.Devices.assign(devices.begin(), devices.end());
  // Program is still null while TProgram's constructor runs, and null again once reset() has begun
  // to delete it. An open or reset at those times adds no status entry, as there is no window to
  // ask.
  Output.BeforeOpen = Output.BeforeReset = [] {
    if (Current && Current->Program) Current->LogStatus();
  };
  Output.ShortText = [](TShortMessage word, bool open) {
    return open && word == AllSoundOff ? std::optional<std::string>("all sound off") : std::nullopt;
  };
  SettingsFile =
      settingsFile.empty() ? std::filesystem::path(Folder.path().toStdString()) / "pulsimo.ini" : settingsFile;
  ProgramSettings = std::make_unique<TProgramSettings>(SettingsFile);
  // A MIDI input port whose sources are the rig's and whose keys the test receives.
  TKeyPort port{"JACK", &Keys, [this] { return InputSources; },
                [this](const std::string& source) {
                  // Noted before the search, so a connection that is refused because InputSources
                  // lacks the name still appears in Connected.
                  Connected.push_back(source);
                  return std::find(InputSources.begin(), InputSources.end(), source) != InputSources.end();
                }};
  Program = std::make_unique<TProgram>(
      Boxes, TProgramServices{Output,
                              clock ? *clock : Clock,
                              Waits,
                              *ProgramSettings,
                              synth,
                              {},
                              {},
                              {port},
                              std::filesystem::path(PULSIMO_BUILD_SHARE) / "pulsimo" / "examples"});
  // Comes before Load, so settings that beforeStart writes to SettingsFile are read as if they had
  // been there already.
  if (beforeStart) beforeStart(*this);
  ProgramSettings->Load();  // as the program reads them at start-up
  Program->Start();
}

TRig::~TRig() {
  // The program goes first, while the fakes, the settings and the folder it was given still exist.
  Program.reset();
  Current = nullptr;
}

TLog TRig::Only(const std::string& prefix) const {
  TLog out;
  // rfind with position 0 tries the match at the start alone, so a prefix found later in an entry
  // does not count.
  for (const auto& entry : Log)
    if (entry.rfind(prefix, 0) == 0) out.push_back(entry);
  return out;
}

std::string TRig::Settings() const {
  // Binary, so the text comes back byte for byte, line ends included.
  std::ifstream in(SettingsFile, std::ios::binary);
  if (!in) return {};
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace pulsimo::test
