#pragma once

// Fakes for the port's collaborators. All of them write to one shared log,
// so a test reads a whole sequence in the order it happened.

#include <cstdio>
#include <deque>
#include <functional>
#include <map>
#include <algorithm>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "core/message_boxes.h"
#include "midi/gs_messages.h"
#include "midi/midi_output_service.h"
#include "midi/port_views.h"

namespace pulsimo::testing {

using TLog = std::vector<std::string>;

inline std::string Hex(TShortMessage word) {
  char text[16];
  std::snprintf(text, sizeof text, "%04X", static_cast<unsigned>(word));
  return text;
}

// Devices by ID; a device without a name fails its name query. Opens succeed
// for named devices unless scripted otherwise.
class TFakeService : public IMidiOutputService {
 public:
  explicit TFakeService(TLog& log) : Log_(log) {}

  std::vector<std::optional<std::string>> Devices;
  // Answers of the next DeviceCount calls; then the number of devices.
  std::deque<int> Counts;
  // Devices whose every open fails; OpenScript can fail others by attempt (0 = first).
  std::set<int> Unopenable;
  std::function<bool(int id, int attempt)> OpenScript;

  int DeviceCount() override {
    if (!Counts.empty()) {
      const int n = Counts.front();
      Counts.pop_front();
      return n;
    }
    return static_cast<int>(Devices.size());
  }
  std::optional<std::string> DeviceName(int id) override {
    if (id < 0 || id >= static_cast<int>(Devices.size())) return std::nullopt;
    return Devices[static_cast<std::size_t>(id)];
  }
  bool Open(int id) override {
    const int attempt = Attempts_[id]++;
    bool ok = id >= 0 && id < static_cast<int>(Devices.size()) && !Unopenable.count(id);
    if (ok && OpenScript) ok = OpenScript(id, attempt);
    Log_.push_back("open " + std::to_string(id) + (ok ? " ok" : " fails"));
    IsOpen_ = ok;
    return ok;
  }
  void Close() override {
    Log_.push_back("close");
    IsOpen_ = false;
  }
  void SendShort(TShortMessage word) override { Log_.push_back((IsOpen_ ? "short " : "short to nothing ") + Hex(word)); }
  void SendLong(std::span<const std::uint8_t> bytes) override {
    const bool gs = std::equal(bytes.begin(), bytes.end(), GsReset.begin(), GsReset.end());
    Log_.push_back(std::string(IsOpen_ ? "" : "to nothing ") + (gs ? "GS Reset" : "long"));
  }
  void Reset() override { Log_.push_back(IsOpen_ ? "reset" : "reset of nothing"); }

 private:
  TLog& Log_;
  std::map<int, int> Attempts_;
  bool IsOpen_ = false;
};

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
