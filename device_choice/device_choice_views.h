// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

namespace pulsimo {

// The device list the user chooses from. Entries stand in the order they were
// added; the list is never sorted. Setting the selection from the program
// never runs the device switch: only a choice by the user does.
// Used on the user-interface thread only.
class IDeviceList {
 public:
  virtual ~IDeviceList() = default;
  // No entries, nothing selected, empty text.
  virtual void Clear() = 0;
  virtual void Add(const std::string& name) = 0;
  // index -1, or any index outside the entries, selects nothing.
  virtual void Select(int index) = 0;
  // -1 when nothing is selected.
  virtual int SelectedIndex() const = 0;
  // The selected entry's name; empty when nothing is selected.
  virtual std::string Text() const = 0;
  virtual int Count() const = 0;
};

// The status panel's text.
class IStatusText {
 public:
  virtual ~IStatusText() = default;
  // Sets the text and repaints the status text at once, and does nothing
  // else: no input is handled here, no other handler may run inside. The device
  // choice calls it in the middle of a device switch, while the device is
  // closed or being opened; a click handled here could start the step clock
  // against a half-open port.
  virtual void SetText(const std::string& text) = 0;
};

// The fixed pauses of the device choice's sequences. The window program blocks the
// user-interface thread for the given time; tests record instead.
class IWaits {
 public:
  virtual ~IWaits() = default;
  virtual void Sleep(int milliseconds) = 0;
};

}  // namespace pulsimo
