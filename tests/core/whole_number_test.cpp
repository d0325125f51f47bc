// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/whole_number.h"

#include <gtest/gtest.h>

namespace pulsimo {
namespace {

// Each case pairs a text with the number ParseWholeNumber must return, or nullopt where it must
// refuse, and one parameterised test compares them all. A separate test fixes the wording of the
// error text.
struct Case {
  const char* text;
  std::optional<std::int32_t> value;
};

class WholeNumberTest : public ::testing::TestWithParam<Case> {};

TEST_P(WholeNumberTest, ReadsByTheOneRule) {
  EXPECT_EQ(ParseWholeNumber(GetParam().text), GetParam().value) << '"' << GetParam().text << '"';
}

// Leading spaces pass but trailing ones do not, and a sign goes before the hexadecimal prefix:
// "-$10" is -16, "$-5" is refused. Hexadecimal obeys the signed range too, so "$80000000" is
// refused and does not wrap to INT32_MIN.
INSTANTIATE_TEST_SUITE_P(
    Texts, WholeNumberTest,
    ::testing::Values(Case{"120", 120}, Case{"0120", 120}, Case{"  7", 7}, Case{"+5", 5}, Case{"-5", -5},
                      Case{"$78", 120}, Case{"0x78", 120}, Case{"0X7f", 127}, Case{"-$10", -16},
                      Case{"2147483647", 2147483647}, Case{"-2147483648", INT32_MIN}, Case{"$7FFFFFFF", INT32_MAX},
                      Case{"2147483648", std::nullopt}, Case{"$80000000", std::nullopt},
                      Case{"99999999999999999999", std::nullopt}, Case{"", std::nullopt}, Case{"   ", std::nullopt},
                      Case{"-", std::nullopt}, Case{"$", std::nullopt}, Case{"0x", std::nullopt},
                      Case{"12 ", std::nullopt}, Case{"1.5", std::nullopt}, Case{"abc", std::nullopt},
                      Case{"- 5", std::nullopt}, Case{"\t5", std::nullopt}, Case{"$-5", std::nullopt},
                      Case{"1e3", std::nullopt}, Case{"$1g", std::nullopt}));

TEST(WholeNumberText, NamesTheText) { EXPECT_EQ(NotAWholeNumberText("abc"), "'abc' is not a valid integer value"); }

}  // namespace
}  // namespace pulsimo
