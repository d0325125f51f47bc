// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <chrono>
#include <cstdint>

namespace pulsimo {

// Where a clock's steps fall: step k at k × Span / Divisor after the start,
// to the nanosecond, each worked out from k itself, so that no rounding
// builds up however long it plays. A sixteenth note at a tempo is 15 s / tempo:
// the live clock and the exports lay the steps on the same grid.
struct TStepGrid {
  std::int64_t SpanNs = 0;  // what Divisor steps last
  std::int64_t Divisor = 1;

  static constexpr TStepGrid Milliseconds(std::uint32_t ms) { return {std::int64_t{ms} * 1'000'000, 1}; }
  static constexpr TStepGrid Sixteenths(std::int32_t tempo) { return {15'000'000'000, tempo}; }

  bool Valid() const { return SpanNs > 0 && Divisor > 0; }
  // Step k's moment after the start. 64 bits hold it to over 600 million steps.
  constexpr std::chrono::nanoseconds At(std::int64_t k) const {
    return std::chrono::nanoseconds((k * SpanNs + Divisor / 2) / Divisor);
  }
  // How many whole steps lie in elapsed.
  constexpr std::int64_t StepsIn(std::chrono::nanoseconds elapsed) const {
    const std::int64_t ns = elapsed.count();
    return ns / SpanNs * Divisor + ns % SpanNs * Divisor / SpanNs;
  }
  // One step, in whole milliseconds toward zero (what a step is told as).
  constexpr std::uint32_t WholeMilliseconds() const { return static_cast<std::uint32_t>(SpanNs / Divisor / 1'000'000); }
};

}  // namespace pulsimo
