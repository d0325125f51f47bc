// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <algorithm>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "midi/gs_messages.h"
#include "midi/xg_messages.h"
#include "output/output_service.h"
#include "tests/fakes/log.h"

namespace pulsimo::testing {

// A scripted MIDI output service. Devices by ID; a device without a name
// fails its name query. Opens succeed for named devices unless scripted
// otherwise. Every call is logged: "open 1 ok", "close", "short 78B9",
// "GS Reset", "reset", with "to nothing" / "of nothing" while nothing is open.
class TFakeOutputService : public IMidiOutputService {
 public:
  explicit TFakeOutputService(TLog& log) : Log_(log) {}

  std::vector<std::optional<std::string>> Devices;
  // Answers of the next DeviceCount calls; then the number of devices.
  std::deque<int> Counts;
  // Devices whose every open fails; OpenScript can fail others by attempt (0 = first).
  std::set<int> Unopenable;
  std::function<bool(int id, int attempt)> OpenScript;
  // Why a failed open failed.
  std::string Problem;
  // What Health answers.
  TOutputHealth HealthNow;
  // Run before a device is named (may throw, as a broken system might), opened or reset.
  std::function<void()> OnDeviceName, BeforeOpen, BeforeReset;
  // The log's line for a short message, sent with a device open or not; none logs nothing.
  std::function<std::optional<std::string>(TShortMessage, bool open)> ShortText = [](TShortMessage word, bool open) {
    return std::optional<std::string>((open ? "short " : "short to nothing ") + Hex(word));
  };
  // Short messages that reached an open device.
  std::vector<TShortMessage> Sent;

  int DeviceCount() override {
    if (!Counts.empty()) {
      const int n = Counts.front();
      Counts.pop_front();
      return n;
    }
    return static_cast<int>(Devices.size());
  }
  std::optional<std::string> DeviceName(int id) override {
    if (OnDeviceName) OnDeviceName();
    if (id < 0 || id >= static_cast<int>(Devices.size())) return std::nullopt;
    return Devices[static_cast<std::size_t>(id)];
  }
  TOpenResult Open(int id) override {
    if (BeforeOpen) BeforeOpen();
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
      const TShortMessage word = ShortWordOf(bytes);
      if (IsOpen_) Sent.push_back(word);
      if (const std::optional<std::string> text = ShortText(word, IsOpen_)) Log_.push_back(*text);
      return;
    }
    const bool gs = std::equal(bytes.begin(), bytes.end(), GsReset.begin(), GsReset.end());
    const bool xg = std::equal(bytes.begin(), bytes.end(), XgSystemOn.begin(), XgSystemOn.end());
    Log_.push_back(std::string(IsOpen_ ? "" : "to nothing ") + (gs ? "GS Reset" : xg ? "XG System On" : "long"));
  }
  void Reset() override {
    if (BeforeReset) BeforeReset();
    Log_.push_back(IsOpen_ ? "reset" : "reset of nothing");
  }
  TOutputHealth Health() override { return HealthNow; }

 private:
  TLog& Log_;
  std::map<int, int> Attempts_;
  bool IsOpen_ = false;
};

}  // namespace pulsimo::testing
