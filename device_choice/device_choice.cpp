// SPDX-License-Identifier: GPL-3.0-or-later
#include "device_choice/device_choice.h"

#include <utility>

#include "midi/gs_messages.h"
#include "midi/xg_messages.h"

namespace pulsimo {

namespace {

constexpr int StartupRetryWaitMs = 100;
constexpr int SwitchRetries = 7;
constexpr int SwitchRetryWaitMs = 500;
constexpr int AfterSwitchResetWaitMs = 200;

}  // namespace

TDeviceChoice::TDeviceChoice(TMidiPort& port, IDeviceList& deviceList, IStatusText& status, IMessageBoxes& boxes,
                             IWaits& waits, TProgramSettings& settings)
    : Port_(port), DeviceList_(deviceList), Status_(status), Boxes_(boxes), Waits_(waits), Settings_(settings) {}

int TDeviceChoice::SelectedDeviceId() const {
  const int index = DeviceList_.SelectedIndex();
  if (index < 0 || index >= static_cast<int>(DeviceIdTable_.size())) return 0;
  return DeviceIdTable_[static_cast<std::size_t>(index)];
}

void TDeviceChoice::OpenOutput() {
  if (Port_.DeviceCount() == 0) Boxes_.ShowMessage(NoMidiSourceText());
  const int deviceCount = Port_.DeviceCount();

  DeviceList_.Clear();
  DeviceIdTable_.clear();
  DeviceNames_.clear();

  const TProgramSettings::TDevice saved = Settings_.Device();
  const std::int32_t savedIndex = saved.Index;
  const std::string& savedName = saved.Name;

  // Every device that can be named gets an entry; the table grows with the list.
  for (const TListedDevice& device : Port_.ListDevices()) {
    DeviceIdTable_.push_back(device.Id);
    DeviceNames_.push_back(device.Name);
    DeviceList_.Add(device.Name);
  }
  const int listed = static_cast<int>(DeviceIdTable_.size());

  DeviceList_.Select(savedIndex >= 0 && savedIndex < listed ? savedIndex : -1);
  int v = SelectedDeviceId();
  if (v > deviceCount) {
    DeviceList_.Select(0);
    v = SelectedDeviceId();
  }
  // The settings reader drops trailing blanks from the saved name, so the
  // entry's name is compared with the same blanks dropped.
  const std::string text = DeviceList_.SelectedIndex() >= 0 ? DeviceList_.Text() : std::string();
  if (TrimSettingsText(savedName) != TrimSettingsText(text)) {
    DeviceList_.Select(listed > 0 ? 0 : -1);
    v = SelectedDeviceId();
  }

  if (const TOpenResult first = Port_.Open(v); !first) {
    Waits_.Sleep(StartupRetryWaitMs);
    Port_.Close();
    // The next device ID, not the same device again. Where there is none (the
    // synth the only device), the box names the device tried and its reason.
    const int next = SelectedDeviceId() + 1;
    if (const TOpenResult opened = Port_.Open(next); !opened) {
      const bool named = Port_.DeviceName(next) || Port_.DeviceName(v);
      const std::string text = Port_.DeviceName(next) ? CannotOpenText(next, opened) : CannotOpenText(v, first);
      // A first start that opens nothing says what to do about it.
      Boxes_.ShowMessage(named ? text + "\n" + FirstStartHintText() : text);
    }
  }

  Port_.Send(TMessageClock::now(), ModuleReset(Settings_.Module()));
  Waits_.Sleep(AfterResetWaitMs);
}

void TDeviceChoice::SwitchDevice() {
  Status_.SetText(SwitchingStatusText());

  Port_.SendShort(TMessageClock::now(), AllSoundOff);
  Port_.Close();

  // A switch runs on the user's choice of an entry; with none selected there
  // is nothing to open.
  const int index = DeviceList_.SelectedIndex();
  TOpenResult opened;
  int v = -1;
  if (index >= 0 && index < static_cast<int>(DeviceIdTable_.size())) {
    v = DeviceIdTable_[static_cast<std::size_t>(index)];
    opened = Port_.Open(v);
    for (int retry = 0; !opened && retry < SwitchRetries; ++retry) {
      Port_.Close();
      Waits_.Sleep(SwitchRetryWaitMs);
      opened = Port_.Open(v);
    }
  }
  if (!opened) Boxes_.ShowMessage(v >= 0 ? CannotOpenText(v, opened) : std::string(CannotOpenDeviceText()));

  Status_.SetText(InitialisingStatusText());
  Port_.Reset();
  Port_.Send(TMessageClock::now(), ModuleReset(Settings_.Module()));
  Waits_.Sleep(AfterSwitchResetWaitMs);
  // The status never says a switch succeeded that did not.
  Status_.SetText(opened ? SwitchedStatusText() : CannotOpenDeviceText());
}

std::string TDeviceChoice::CannotOpenText(int id, const TOpenResult& result) {
  // The fixed text, then the device tried and the system's reason on a line of their own.
  const std::optional<std::string> name = Port_.DeviceName(id);
  return name ? CannotOpenNamedDeviceText(*name, result) : std::string(CannotOpenDeviceText());
}

void TDeviceChoice::CloseOutput() {
  Port_.SendShort(TMessageClock::now(), AllSoundOff);
  Port_.Close();

  const int index = DeviceList_.SelectedIndex();
  Settings_.SetDevice(index < 0 ? -1 : index, index < 0 ? std::string() : DeviceList_.Text());
  Settings_.Save();
}

void TDeviceChoice::RefreshDevices() {
  const std::string chosen = DeviceList_.SelectedIndex() >= 0 ? DeviceList_.Text() : std::string();
  DeviceList_.Clear();
  DeviceIdTable_.clear();
  DeviceNames_.clear();
  int select = -1;
  for (const TListedDevice& device : Port_.ListDevices()) {
    if (select < 0 && !chosen.empty() && device.Name == chosen) select = static_cast<int>(DeviceIdTable_.size());
    DeviceIdTable_.push_back(device.Id);
    DeviceNames_.push_back(device.Name);
    DeviceList_.Add(device.Name);
  }
  if (select < 0 && !chosen.empty()) {
    select = static_cast<int>(DeviceIdTable_.size());
    DeviceIdTable_.push_back(-1);
    DeviceNames_.push_back(chosen);
    DeviceList_.Add(chosen);
  }
  DeviceList_.Select(select);
}

std::string TDeviceChoice::ChosenDevice() const {
  const int index = DeviceList_.SelectedIndex();
  return index >= 0 && index < static_cast<int>(DeviceNames_.size()) ? DeviceNames_[static_cast<std::size_t>(index)]
                                                                     : std::string();
}

bool TDeviceChoice::DeviceLost() { return Port_.HoldsDevice() && Port_.Health().Lost; }

std::optional<std::string> TDeviceChoice::OutputNews() {
  const TOutputHealth now = Port_.Health();
  const TOutputHealth before = Told_;
  Told_ = now;
  if (now.Lost && !before.Lost && Port_.HoldsDevice()) return std::string(DeviceLostText());
  if (now.Dropped > before.Dropped || now.Late > before.Late || now.Xruns > before.Xruns ||
      now.InOverruns > before.InOverruns)
    return OutputTroubleText(now);
  return std::nullopt;
}

}  // namespace pulsimo
