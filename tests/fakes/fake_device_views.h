// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <vector>

#include "device_choice/device_choice_views.h"
#include "tests/fakes/log.h"

namespace pulsimo::testing {

// The device list the user chooses from, as plain data.
class TFakeDeviceList : public IDeviceList {
 public:
  void Clear() override {
    Entries.clear();
    // The old index must go with the entries, or Text would read past the end of the emptied list.
    Selected = -1;
  }
  void Add(const std::string& name) override { Entries.push_back(name); }
  // An index outside the list clears the selection and is not clamped: with two entries, Select(5)
  // gives -1.
  void Select(int index) override { Selected = index >= 0 && index < Count() ? index : -1; }
  int SelectedIndex() const override { return Selected; }
  std::string Text() const override {
    return Selected < 0 ? std::string() : Entries[static_cast<std::size_t>(Selected)];
  }
  int Count() const override { return static_cast<int>(Entries.size()); }

  std::vector<std::string> Entries;
  // Code that sets this directly bypasses the range check in Select, which Text relies on.
  int Selected = -1;
};

class TFakeStatus : public IStatusText {
 public:
  explicit TFakeStatus(TLog& log) : Log_(log) {}
  void SetText(const std::string& text) override { Log_.push_back("status " + text); }

 private:
  // Held by reference, so the log must outlive this object.
  TLog& Log_;
};

}  // namespace pulsimo::testing
