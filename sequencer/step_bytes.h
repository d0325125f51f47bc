// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <chrono>
#include <cstdint>

#include "core/drum_pattern.h"

namespace pulsimo {

// A 5-pin MIDI cable carries 31250 baud, ten bits a byte.
inline constexpr int FivePinBaud = 31250;
constexpr std::chrono::microseconds FivePinTime(std::int64_t bytes) {
  return std::chrono::microseconds(bytes * 10 * 1'000'000 / FivePinBaud);
}

// The most bytes one step of the pattern sends while it loops: with full
// bursts, or with only changed values once the first time round has sent
// everything.
std::int64_t BusiestStepBytes(const TPatternSnapshot& pattern, bool changedOnly);

// Whether that many bytes go down a 5-pin cable within a step of stepMs.
constexpr bool FitsFivePinStep(std::int64_t bytes, std::uint32_t stepMs) {
  return FivePinTime(bytes) <= std::chrono::milliseconds(stepMs);
}

}  // namespace pulsimo
