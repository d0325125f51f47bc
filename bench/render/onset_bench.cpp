// SPDX-License-Identifier: GPL-3.0-or-later
// Where each hit of an export starts in its audio, against the frame of its
// step: claves on every step for one bar, rendered hit by hit (as the WAV
// export does) and through the synth straight through (see OnsetOfStep for
// how an onset is found).
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "core/default_drum_params.h"
#include "core/drum_lists.h"
#include "tests/render/step_onset.h"

int main() {
  using namespace pulsimo;
  std::printf("onset error in frames of each step's hit (claves, every step of a bar, 48 kHz)\n");
  std::printf("%-6s %-12s %7s %7s %7s   errors of steps 2..16\n", "tempo", "render", "median", "max", "min");
  for (const std::int32_t tempo : {999, 120, 97}) {
    TDrumPattern pattern;
    ChooseInstrument(pattern, 0, *InstrumentOfNote(75));
    for (int s = 0; s < StepCount; ++s) pattern.SetStep(0, s, true);
    for (const TOfflineMode mode : {TOfflineMode::HitByHit, TOfflineMode::Straight}) {
      std::vector<long> errors;
      for (int k = 1; k < StepCount; ++k) {
        const std::int64_t onset = OnsetOfStep(pattern, tempo, k, mode);
        errors.push_back(onset < 0 ? -1000000 : static_cast<long>(onset - GridFrame(tempo, k)));
      }
      std::vector<long> sorted = errors;
      std::sort(sorted.begin(), sorted.end());
      std::printf("%-6d %-12s %7ld %7ld %7ld  ", tempo, mode == TOfflineMode::HitByHit ? "hit by hit" : "straight",
                  sorted[sorted.size() / 2], sorted.back(), sorted.front());
      for (long e : errors) std::printf(" %ld", e);
      std::printf("\n");
    }
  }
  return 0;
}
