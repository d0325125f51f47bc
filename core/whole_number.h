// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace pulsimo {

// The program's one rule for a text that holds a whole number: leading blanks,
// an optional sign, then decimal digits, or hexadecimal digits after "$" or
// "0x"; the value must fit a signed 32-bit integer. Anything else, the empty
// text included, is not a whole number.
std::optional<std::int32_t> ParseWholeNumber(std::string_view text);

// A whole number by that rule that lies in low..high; none otherwise.
std::optional<std::int32_t> WholeNumberIn(std::string_view text, std::int32_t low, std::int32_t high);

// "'<text>' is not a valid integer value", in the user's language.
std::string NotAWholeNumberText(std::string_view text);

}  // namespace pulsimo
