// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

#include "core/message_boxes.h"
#include "core/translation.h"
#include "device_choice/device_choice_views.h"
#include "files/program_settings.h"
#include "output/output_port.h"
#include "output/output_texts.h"

namespace pulsimo {

// Texts the device choice shows.
inline const char* NoMidiSourceText() { return _("There is no MIDI sound source, so this program cannot be used"); }
inline const char* SwitchingStatusText() { return _("Switching the sound source"); }
inline const char* InitialisingStatusText() { return _("Initialising the sound source"); }
inline const char* SwitchedStatusText() { return _("Sound source switched"); }
inline const char* FirstStartHintText() {
  return _("Choose another device in MIDI Device, or start a JACK server (jackd) and choose Pulsimo Synth again.");
}

// The pause after the GS Reset that follows an open, for the module to take it.
inline constexpr int AfterResetWaitMs = 100;

// Which device the port plays through, and its memory between runs: the
// device list, the remembered choice in the program's settings, opening at
// start-up with one retry, switching with seven, closing.
//
// Threads: every member runs on the user-interface thread, which owns the
// device table and the settings. The window keeps the step clock
// stopped whenever one of the three sequences runs, so no send ever meets the
// port's device being changed.
class TDeviceChoice {
 public:
  // settings: read at start-up before OpenOutput.
  TDeviceChoice(TMidiPort& port, IDeviceList& deviceList, IStatusText& status, IMessageBoxes& boxes, IWaits& waits,
                TProgramSettings& settings);

  // At start-up: lists the devices, selects and opens the remembered one
  // (one retry on the next device), sends GS Reset, waits 100 ms.
  void OpenOutput();
  // On the user's choice in the device list: closes the device, opens the
  // chosen one (seven retries, 500 ms apart), resets it, sends GS Reset.
  void SwitchDevice();
  // At close: All Sound Off, close, then remembers the list's index and name
  // and saves the settings. Throws std::runtime_error with the error report's
  // text when the file cannot be written; the device is closed by then.
  void CloseOutput();

  // Lists the devices again, keeping the chosen one by its name; a chosen
  // device that is gone for now stays in the list, so it is remembered, and
  // choosing it then fails as a device that cannot be opened. While stopped.
  void RefreshDevices();

  // The name of the device chosen in the list, opened or not; empty when none is chosen.
  std::string ChosenDevice() const;

  // Whether the device the port holds went away (its server or its port).
  bool DeviceLost();
  // The status text for what the output met since the last call (the device
  // lost, messages lost or late); none when nothing new happened.
  std::optional<std::string> OutputNews();

  // The port the devices are opened on, for what goes to whichever is held.
  TMidiPort& Port() { return Port_; }

  // Entry i of the device list is the port's device DeviceIdTable()[i].
  // Built once by OpenOutput; it has a place for every listed device.
  const std::vector<int>& DeviceIdTable() const { return DeviceIdTable_; }

 private:
  int SelectedDeviceId() const;
  // The box's text when device id cannot be opened.
  std::string CannotOpenText(int id, const TOpenResult& result);

  TMidiPort& Port_;
  IDeviceList& DeviceList_;
  IStatusText& Status_;
  IMessageBoxes& Boxes_;
  IWaits& Waits_;
  TProgramSettings& Settings_;

  // User-interface thread only; entry i's name is DeviceNames_[i].
  std::vector<int> DeviceIdTable_;
  std::vector<std::string> DeviceNames_;
  // What the output had met when last told. User-interface thread only.
  TOutputHealth Told_;
};

}  // namespace pulsimo
