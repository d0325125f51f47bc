// SPDX-License-Identifier: GPL-3.0-or-later
#include "sequencer/step_bytes.h"

#include <algorithm>

#include "output/changed_only_output.h"
#include "sequencer/step_sequencer.h"

namespace pulsimo {

namespace {

// Finds the busiest step by playing the pattern through SendStep into an output that only counts
// bytes, behind the changed-only filter.
class TByteCount : public IMidiOutput {
 public:
  void Send(TMessageTime, std::span<const std::uint8_t> bytes) override {
    Bytes += static_cast<std::int64_t>(bytes.size());
  }
  std::int64_t Bytes = 0;
};

}  // namespace

std::int64_t BusiestStepBytes(const TPatternSnapshot& pattern, bool changedOnly) {
  TByteCount count;
  TChangedOnlyOutput filter(count);
  filter.SetEnabled(changedOnly);
  std::int64_t busiest = 0;
  // The second time round is what every later one sends.
  for (int round = 0; round < 2; ++round)
    for (int step = 0; step < StepCount; ++step) {
      // The count restarts at each step, but the filter lives through both rounds, so the second
      // begins with what the first has sent.
      count.Bytes = 0;
      SendStep(pattern, step, true, TMessageTime{}, filter);
      if (round == 1) busiest = std::max(busiest, count.Bytes);
    }
  return busiest;
}

}  // namespace pulsimo
