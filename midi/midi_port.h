#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/message_boxes.h"
#include "files/settings_file.h"
#include "midi/midi_output_service.h"
#include "midi/midi_sink.h"
#include "midi/port_views.h"

namespace pulsimo {

// Texts the port shows.
inline constexpr const char* NoMidiSourceText = "ＭＩＤＩ音源がないのでこのソフトは利用できません";
inline constexpr const char* CannotOpenDeviceText = "ＭＩＤＩデバイスが開けません";
inline constexpr const char* SwitchingStatusText = "音源切り替え中";
inline constexpr const char* InitialisingStatusText = "音源初期化中";
inline constexpr const char* SwitchedStatusText = "音源切り替え完了";

// The one MIDI output port: the device list, the remembered choice, opening
// with retries, switching, closing. Every message of the program leaves
// through it.
//
// Threads: OpenOutput, MIDIDevChange and CloseOutput run on the
// user-interface thread, and only they change the device the port holds.
// SendShort and SendLong also run on the step clock's thread; they only read
// which device is held. The window keeps the step clock stopped whenever one
// of the three sequences runs, so no send ever meets a device being changed.
class TMidiPort : public IMidiSink {
 public:
  TMidiPort(IMidiOutputService& service, IDeviceList& deviceList, IStatusText& status, IMessageBoxes& boxes,
            IWaits& waits, std::filesystem::path settingsFile);

  // At start-up: lists the devices, selects and opens the remembered one
  // (one retry on the next device), sends GS Reset, waits 100 ms.
  void OpenOutput();
  // On the user's choice in the device list: closes the device, opens the
  // chosen one (seven retries, 500 ms apart), resets it, sends GS Reset.
  void MIDIDevChange();
  // At close: All Sound Off, close, then writes the list's index and name to
  // the settings file. Throws std::runtime_error with the error report's text
  // when the file cannot be written; the device is closed by then.
  void CloseOutput();

  // To the device held; nothing held: does nothing.
  void SendShort(TShortMessage word) override;
  void SendLong(std::span<const std::uint8_t> bytes) override;

  // Entry i of the device list is the service's device DeviceIdTable()[i].
  // Built once by OpenOutput; it has a place for every listed device.
  const std::vector<int>& DeviceIdTable() const { return DeviceIdTable_; }
  // Whether the port holds a device.
  bool HoldsDevice() const { return HoldsDevice_.load(std::memory_order_acquire); }

 private:
  bool OpenDevice(int id);
  void CloseDevice();
  int SelectedDeviceId() const;

  IMidiOutputService& Service_;
  IDeviceList& DeviceList_;
  IStatusText& Status_;
  IMessageBoxes& Boxes_;
  IWaits& Waits_;
  const std::filesystem::path SettingsFile_;

  // Written on the user-interface thread only, and only while no tick can
  // run; read by the sends on either thread.
  std::atomic<bool> HoldsDevice_{false};
  // User-interface thread only.
  std::vector<int> DeviceIdTable_;
  // The settings document, from OpenOutput to a successful CloseOutput.
  // User-interface thread only.
  std::optional<TSettingsFile> Settings_;
};

}  // namespace pulsimo
