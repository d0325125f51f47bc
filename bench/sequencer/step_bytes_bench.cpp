// SPDX-License-Identifier: GPL-3.0-or-later
// What a step sends down a 5-pin MIDI cable (31250 baud, ten bits a byte):
// the busiest step's bytes and their time, full bursts against changed values
// only, for each pattern the fuzz corpus starts from and a busy one (eight tracks on every step,
// each with values of its own), beside the step at tempo 120 and 999.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "core/default_drum_params.h"
#include "core/drum_lists.h"
#include "core/message_boxes.h"
#include "files/pattern_file.h"
#include "sequencer/step_bytes.h"
#include "sequencer/step_interval.h"

namespace pulsimo {
namespace {

class TQuietBoxes : public IMessageBoxes {
 public:
  void ShowMessage(const std::string&) override {}
  void ShowError(const std::string&) override {}
};

std::string Ms(std::int64_t bytes) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", static_cast<double>(FivePinTime(bytes).count()) / 1000.0);
  return text;
}

}  // namespace
}  // namespace pulsimo

int main() {
  using namespace pulsimo;
  std::vector<std::pair<std::string, TPatternSnapshot>> patterns;
  TQuietBoxes boxes;
  std::vector<std::filesystem::path> seeds;
  for (const auto& entry : std::filesystem::directory_iterator(PULSIMO_SEED_PATTERNS)) seeds.push_back(entry.path());
  std::sort(seeds.begin(), seeds.end());
  for (const auto& file : seeds) {
    TDrumPattern pattern;
    if (OpenPattern(pattern, file, boxes)) patterns.emplace_back(file.filename().string(), pattern.Snapshot());
  }
  TDrumPattern busy;
  for (int t = 0; t < TrackCount; ++t) {
    ChooseInstrument(busy, t, t);
    for (int s = 0; s < StepCount; ++s) busy.SetStep(t, s, true);
  }
  patterns.emplace_back("busy (8 tracks, every step)", busy.Snapshot());

  const auto step120 = *StepIntervalForTempoText("120").Interval;
  const auto step999 = *StepIntervalForTempoText("999").Interval;
  std::printf("busiest step on a 5-pin cable; a step lasts %u ms at tempo 120, %u ms at 999\n", step120, step999);
  std::printf("%-30s %12s %10s %14s %12s %9s %9s\n", "pattern", "full bytes", "full ms", "changed bytes", "changed ms",
              "fits 120", "fits 999");
  for (const auto& [name, snapshot] : patterns) {
    const std::int64_t full = BusiestStepBytes(snapshot, false);
    const std::int64_t changed = BusiestStepBytes(snapshot, true);
    const auto fits = [&](std::uint32_t step) {
      return std::string(FitsFivePinStep(full, step) ? "yes" : "no") + "/" +
             (FitsFivePinStep(changed, step) ? "yes" : "no");
    };
    std::printf("%-30s %12lld %10s %14lld %12s %9s %9s\n", name.c_str(), static_cast<long long>(full), Ms(full).c_str(),
                static_cast<long long>(changed), Ms(changed).c_str(), fits(step120).c_str(), fits(step999).c_str());
  }
  std::printf("(fits: full/changed; changed counts every time round after the first, which sends everything once)\n");
  return 0;
}
