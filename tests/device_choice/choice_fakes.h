// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Fakes for the device choice's views. They write to the same log as the
// scripted service, so a test reads a whole sequence in the order it happened.

#include <string>
#include <vector>

#include "core/message_boxes.h"
#include "device_choice/device_choice_views.h"
#include "tests/midi/fake_output_service.h"

namespace pulsimo::testing {

class TFakeDeviceList : public IDeviceList {
 public:
  void Clear() override {
    Entries.clear();
    Selected = -1;
  }
  void Add(const std::string& name) override { Entries.push_back(name); }
  void Select(int index) override { Selected = index >= 0 && index < Count() ? index : -1; }
  int SelectedIndex() const override { return Selected; }
  std::string Text() const override { return Selected < 0 ? std::string() : Entries[static_cast<std::size_t>(Selected)]; }
  int Count() const override { return static_cast<int>(Entries.size()); }

  std::vector<std::string> Entries;
  int Selected = -1;
};

class TFakeStatus : public IStatusText {
 public:
  explicit TFakeStatus(TLog& log) : Log_(log) {}
  void SetText(const std::string& text) override { Log_.push_back("status " + text); }

 private:
  TLog& Log_;
};

class TFakeBoxes : public IMessageBoxes {
 public:
  explicit TFakeBoxes(TLog& log) : Log_(log) {}
  void ShowMessage(const std::string& text) override { Log_.push_back("message " + text); }
  void ShowError(const std::string& text) override { Log_.push_back("error " + text); }

 private:
  TLog& Log_;
};

// Records each pause instead of sleeping.
class TFakeWaits : public IWaits {
 public:
  explicit TFakeWaits(TLog& log) : Log_(log) {}
  void Sleep(int milliseconds) override { Log_.push_back("sleep " + std::to_string(milliseconds)); }

 private:
  TLog& Log_;
};

}  // namespace pulsimo::testing
