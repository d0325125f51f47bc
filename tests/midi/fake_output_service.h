// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A scripted output service for tests. It writes to a shared log, so a test
// reads a whole sequence in the order it happened.

#include <cstdio>
#include <deque>
#include <algorithm>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "midi/gs_messages.h"
#include "output/output_service.h"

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
  // Why a failed open failed.
  std::string Problem;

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
  TOpenResult Open(int id) override {
    const int attempt = Attempts_[id]++;
    bool ok = id >= 0 && id < static_cast<int>(Devices.size()) && !Unopenable.count(id);
    if (ok && OpenScript) ok = OpenScript(id, attempt);
    Log_.push_back("open " + std::to_string(id) + (ok ? " ok" : " fails"));
    IsOpen_ = ok;
    return {ok, ok ? std::string() : Problem};
  }
  void Close() override {
    Log_.push_back("close");
    IsOpen_ = false;
  }
  void Send(TMessageTime, std::span<const std::uint8_t> bytes) override {
    if (!bytes.empty() && bytes[0] != 0xF0) {
      Log_.push_back((IsOpen_ ? "short " : "short to nothing ") + Hex(ShortWordOf(bytes)));
      return;
    }
    const bool gs = std::equal(bytes.begin(), bytes.end(), GsReset.begin(), GsReset.end());
    Log_.push_back(std::string(IsOpen_ ? "" : "to nothing ") + (gs ? "GS Reset" : "long"));
  }
  void Reset() override { Log_.push_back(IsOpen_ ? "reset" : "reset of nothing"); }
  TOutputHealth Health() override { return HealthNow; }

  // What Health answers.
  TOutputHealth HealthNow;

 private:
  TLog& Log_;
  std::map<int, int> Attempts_;
  bool IsOpen_ = false;
};

}  // namespace pulsimo::testing
