// SPDX-License-Identifier: GPL-3.0-or-later
#include "sequencer/step_interval.h"

#include <cmath>

#include "core/whole_number.h"

namespace pulsimo {

// Turns a tempo into a step length in two forms: a truncated millisecond count, and a grid that
// keeps the exact fraction, so tempo 16 gives 937 ms in one and 937.5 ms in the other.
std::optional<std::uint32_t> StepIntervalForTempo(std::int32_t tempo) {
  // Wrapping multiply without signed overflow.
  const auto product = static_cast<std::int32_t>(static_cast<std::uint32_t>(tempo) * 4U);
  // Tempo 0 is not the only case: 1073741824 times 4 is 2^32, which wraps to 0.
  if (product == 0) return std::nullopt;
  const long double quotient = 60000.0L / static_cast<long double>(product);
  // |quotient| <= 60000: the truncated value fits 64 bits; the unsigned cast wraps.
  const auto whole = static_cast<std::int64_t>(std::trunc(quotient));
  return static_cast<std::uint32_t>(whole);
}

TTempoInterval StepIntervalForTempoText(std::string_view text) {
  const std::optional<std::int32_t> tempo = ParseWholeNumber(text);
  if (!tempo) return {std::nullopt, NotAWholeNumberText(text)};
  const std::optional<std::uint32_t> interval = StepIntervalForTempo(*tempo);
  if (!interval) return {std::nullopt, ZeroDivisionText()};
  return {interval, {}};
}

TStepGrid TempoGrid(std::string_view text, std::uint32_t interval) {
  const std::optional<std::int32_t> tempo = ParseWholeNumber(text);
  // At 15000 a sixteenth lasts exactly 1 ms, the shortest step a clock plays; 15001 would fall
  // below it.
  if (tempo && *tempo >= 1 && *tempo <= 15000) return TStepGrid::Sixteenths(*tempo);
  return TStepGrid::Milliseconds(interval);
}

}  // namespace pulsimo
