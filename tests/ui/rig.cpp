// SPDX-License-Identifier: GPL-3.0-or-later
#include "rig.h"

#include <fstream>
#include <sstream>

#include "core/translation.h"
#include "midi/gs_messages.h"

namespace pulsimo::test {

namespace {
TRig* Current = nullptr;  // for the fakes that note the status panel
}

void TRig::LogStatus() { Log.push_back("status " + Form1().StatusPanel->text().toStdString()); }

std::optional<std::string> TFakeOutput::DeviceName(int id) {
  if (OnDeviceName) OnDeviceName();
  if (id < 0 || id >= DeviceCount()) return std::nullopt;
  return Devices[static_cast<std::size_t>(id)];
}

TOpenResult TFakeOutput::Open(int id) {
  if (Current && Current->Program) Current->LogStatus();
  Open_ = id >= 0 && id < DeviceCount() && !Unopenable.count(id);
  Log.push_back("open " + std::to_string(id) + (Open_ ? " ok" : " fails"));
  return {Open_, {}};
}

void TFakeOutput::Close() {
  Log.push_back("close");
  Open_ = false;
}

void TFakeOutput::Send(TMessageTime, std::span<const std::uint8_t> bytes) {
  if (!bytes.empty() && bytes[0] == 0xF0) {
    Log.push_back(Open_ ? "GS Reset" : "GS Reset to nothing");
    return;
  }
  if (!Open_) return;
  const TShortMessage word = ShortWordOf(bytes);
  Sent.push_back(word);
  if (word == AllSoundOff) Log.push_back("all sound off");
}


void TFakeOutput::Reset() {
  if (Current && Current->Program) Current->LogStatus();
  Log.push_back("reset");
}

bool TFakeClock::Start(std::uint32_t intervalMs, TStepTick tick) {
  ++Starts;
  Interval = intervalMs;
  Log.push_back("clock start " + std::to_string(intervalMs));
  if (intervalMs == 0) return false;
  Tick_ = std::move(tick);
  Running = true;
  return true;
}

void TFakeClock::Stop() {
  if (!Running) return;
  Log.push_back("clock stop");
  Running = false;
  Tick_ = nullptr;
}

void TFakeClock::Fire() {
  if (Running && Tick_) Tick_(TMessageClock::now());
}

namespace {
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
           const std::filesystem::path& settingsFile) {
  Current = this;
  Output.Devices = std::move(devices);
  SettingsFile =
      settingsFile.empty() ? std::filesystem::path(Folder.path().toStdString()) / "pulsimo.ini" : settingsFile;
  ProgramSettings = std::make_unique<TProgramSettings>(SettingsFile);
  Program = std::make_unique<TProgram>(Boxes, TProgramServices{Output, Clock, Waits, *ProgramSettings, nullptr, {}});
  if (beforeStart) beforeStart(*this);
  ProgramSettings->Load();  // as the program reads them at start-up
  Program->Start();
}

TRig::~TRig() {
  Program.reset();
  Current = nullptr;
}

TLog TRig::Only(const std::string& prefix) const {
  TLog out;
  for (const auto& entry : Log)
    if (entry.rfind(prefix, 0) == 0) out.push_back(entry);
  return out;
}

std::string TRig::Settings() const {
  std::ifstream in(SettingsFile, std::ios::binary);
  if (!in) return {};
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace pulsimo::test
