// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/whole_number.h"

#include "core/translation.h"
namespace pulsimo {

namespace {

// Turns text into a 32-bit number or none: ParseWholeNumber moves one index past blanks, sign and
// base prefix, then gathers digits through DigitValue, which refuses digits outside the base.
// WholeNumberIn adds a range check.
int DigitValue(char c, int base) {
  int v = -1;
  if (c >= '0' && c <= '9')
    v = c - '0';
  else if (c >= 'a' && c <= 'f')
    v = c - 'a' + 10;
  else if (c >= 'A' && c <= 'F')
    v = c - 'A' + 10;
  return v < base ? v : -1;
}

}  // namespace

std::optional<std::int32_t> ParseWholeNumber(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  int base = 10;
  if (i < text.size() && text[i] == '$') {
    base = 16;
    ++i;
  } else if (i + 1 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
    base = 16;
    i += 2;
  }
  // A prefix or sign without digits, such as "0x" or "-", ends here.
  if (i == text.size()) return std::nullopt;

  // Accumulate the magnitude in 64 bits and stop as soon as it cannot fit.
  const std::int64_t limit = negative ? 2147483648LL : 2147483647LL;
  std::int64_t value = 0;
  for (; i < text.size(); ++i) {
    const int d = DigitValue(text[i], base);
    if (d < 0) return std::nullopt;
    value = value * base + d;
    // Checking after each digit keeps the 64-bit value from overflowing: "$FFFFFFFF" reaches
    // 4294967295 and is refused, while "-2147483648" just fits.
    if (value > limit) return std::nullopt;
  }
  return static_cast<std::int32_t>(negative ? -value : value);
}

std::string NotAWholeNumberText(std::string_view text) {
  return Format(_("'%1' is not a valid integer value"), {text});
}

std::optional<std::int32_t> WholeNumberIn(std::string_view text, std::int32_t low, std::int32_t high) {
  const auto value = ParseWholeNumber(text);
  // The empty result is tested first because *value needs a value.
  if (!value || *value < low || *value > high) return std::nullopt;
  return value;
}

}  // namespace pulsimo
