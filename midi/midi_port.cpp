#include "midi/midi_port.h"

#include <utility>

#include "midi/gs_messages.h"

namespace pulsimo {

namespace {

constexpr const char* DeviceSection = "dev";
constexpr const char* IndexKey = "num";
constexpr const char* NameKey = "gakki";

constexpr int StartupRetryWaitMs = 100;
constexpr int AfterResetWaitMs = 100;
constexpr int SwitchRetries = 7;
constexpr int SwitchRetryWaitMs = 500;
constexpr int AfterSwitchResetWaitMs = 200;

}  // namespace

TMidiPort::TMidiPort(IMidiOutputService& service, IDeviceList& deviceList, IStatusText& status, IMessageBoxes& boxes,
                     IWaits& waits, std::filesystem::path settingsFile)
    : Service_(service),
      DeviceList_(deviceList),
      Status_(status),
      Boxes_(boxes),
      Waits_(waits),
      SettingsFile_(std::move(settingsFile)) {}

bool TMidiPort::OpenDevice(int id) {
  const bool opened = Service_.Open(id);
  HoldsDevice_.store(opened, std::memory_order_release);
  return opened;
}

void TMidiPort::CloseDevice() {
  if (!HoldsDevice_.load(std::memory_order_acquire)) return;
  Service_.Close();
  HoldsDevice_.store(false, std::memory_order_release);
}

int TMidiPort::SelectedDeviceId() const {
  const int index = DeviceList_.SelectedIndex();
  if (index < 0 || index >= static_cast<int>(DeviceIdTable_.size())) return 0;
  return DeviceIdTable_[static_cast<std::size_t>(index)];
}

void TMidiPort::OpenOutput() {
  if (Service_.DeviceCount() == 0) Boxes_.ShowMessage(NoMidiSourceText);
  const int deviceCount = Service_.DeviceCount();

  DeviceList_.Clear();
  DeviceIdTable_.clear();

  Settings_ = TSettingsFile::Load(SettingsFile_);
  const std::int32_t savedIndex = Settings_->ReadInteger(DeviceSection, IndexKey, 0);
  const std::string savedName = Settings_->ReadString(DeviceSection, NameKey, "none");

  // Every device that can be named gets an entry; the table grows with the list.
  const int n = Service_.DeviceCount();
  for (int id = 0; id < n; ++id) {
    const std::optional<std::string> name = Service_.DeviceName(id);
    if (!name) continue;
    DeviceIdTable_.push_back(id);
    DeviceList_.Add(*name);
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

  if (!OpenDevice(v)) {
    Waits_.Sleep(StartupRetryWaitMs);
    CloseDevice();
    // The next device ID, not the same device again.
    if (!OpenDevice(SelectedDeviceId() + 1)) Boxes_.ShowMessage(CannotOpenDeviceText);
  }

  SendLong(GsReset);
  Waits_.Sleep(AfterResetWaitMs);
}

void TMidiPort::MIDIDevChange() {
  Status_.SetText(SwitchingStatusText);

  SendShort(AllSoundOff);
  CloseDevice();

  // A switch runs on the user's choice of an entry; with none selected there
  // is nothing to open.
  const int index = DeviceList_.SelectedIndex();
  bool opened = false;
  if (index >= 0 && index < static_cast<int>(DeviceIdTable_.size())) {
    const int v = DeviceIdTable_[static_cast<std::size_t>(index)];
    opened = OpenDevice(v);
    for (int retry = 0; !opened && retry < SwitchRetries; ++retry) {
      CloseDevice();
      Waits_.Sleep(SwitchRetryWaitMs);
      opened = OpenDevice(v);
    }
  }
  if (!opened) Boxes_.ShowMessage(CannotOpenDeviceText);

  Status_.SetText(InitialisingStatusText);
  if (HoldsDevice()) Service_.Reset();
  SendLong(GsReset);
  Waits_.Sleep(AfterSwitchResetWaitMs);
  Status_.SetText(SwitchedStatusText);
}

void TMidiPort::CloseOutput() {
  SendShort(AllSoundOff);
  CloseDevice();

  // A second close after a failed write keeps the document; a close without
  // a start-up still keeps what the file holds.
  if (!Settings_) Settings_ = TSettingsFile::Load(SettingsFile_);
  const int index = DeviceList_.SelectedIndex();
  Settings_->WriteInteger(DeviceSection, IndexKey, index < 0 ? -1 : index);
  Settings_->WriteString(DeviceSection, NameKey, index < 0 ? std::string() : DeviceList_.Text());
  Settings_->Save(SettingsFile_);
  Settings_.reset();
}

void TMidiPort::SendShort(TShortMessage word) {
  if (HoldsDevice_.load(std::memory_order_acquire)) Service_.SendShort(word);
}

void TMidiPort::SendLong(std::span<const std::uint8_t> bytes) {
  if (HoldsDevice_.load(std::memory_order_acquire)) Service_.SendLong(bytes);
}

}  // namespace pulsimo
