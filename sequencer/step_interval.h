// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/translation.h"
#include "sequencer/step_grid.h"

namespace pulsimo {

// The failure text of a tempo of 0 (or one whose four-fold wraps to 0).
inline const char* ZeroDivisionText() { return _("Floating point division by zero"); }

// The step clock's period in milliseconds for a tempo in beats per minute: a
// step is a sixteenth note. tempo × 4 is formed as a wrapping 32-bit signed
// integer, 60000 is divided by it in extended floating point, the fraction is
// dropped toward zero and the result is kept as an unsigned 32-bit value. So
// 1..999 give 15000 / tempo without the remainder (16 gives 937, never 938),
// tempos above 15000 give 0, and a negative tempo gives a wrapped, very large
// value (-5 gives 2^32 - 3000). None when tempo × 4 is 0.
std::optional<std::uint32_t> StepIntervalForTempo(std::int32_t tempo);

// The same for a tempo as the user writes it. Without an interval, Failure
// says why: the text is no whole number, or its tempo gives no interval.
struct TTempoInterval {
  std::optional<std::uint32_t> Interval;
  std::string Failure;
};
TTempoInterval StepIntervalForTempoText(std::string_view text);

// Where the steps of a tempo fall: its exact sixteenths where a clock can
// play them (a tempo of 1 to 15000), else whole milliseconds of interval,
// the step the tempo gives, which no clock plays.
TStepGrid TempoGrid(std::string_view text, std::uint32_t interval);

}  // namespace pulsimo
