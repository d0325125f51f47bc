// SPDX-License-Identifier: GPL-3.0-or-later
#include "files/comma_text.h"

#include <gtest/gtest.h>

namespace pulsimo {
namespace {

using namespace std::string_view_literals;  // for texts with a byte 0
using Fields = std::vector<std::string>;

TEST(SplitLines, EndsLinesAtCrLfCrOrLf) {
  const struct {
    std::string_view text;
    std::vector<std::string_view> lines;
  } cases[] = {
      {"", {}},
      {"a", {"a"}},
      {"a\r\n", {"a"}},
      {"a\r", {"a"}},
      {"a\r\nb", {"a", "b"}},
      {"a\rb\nc\r\nd", {"a", "b", "c", "d"}},
      {"a\n\rb", {"a", "", "b"}},  // LF then CR ends two lines
      {"\r\n\r\n", {"", ""}},
      {"a\r\n\r\nb\r\n", {"a", "", "b"}},
      {"a\0b\nc"sv, {"a"}},  // a byte 0 ends the text
      {"\0a\r\n"sv, {}},
      {"a\r\0\nb"sv, {"a"}},
  };
  for (const auto& c : cases) {
    std::vector<std::string_view> got = SplitLines(c.text);
    EXPECT_EQ(got, c.lines) << ::testing::PrintToString(std::string(c.text));
  }
}

TEST(SplitCommaText, CutsFieldsAtCommasBlanksAndControlBytes) {
  const struct {
    std::string_view line;
    Fields fields;
  } cases[] = {
      {"", {}},
      {"  \t ", {}},
      {"x,,y", {"x", "", "y"}},
      {"x,", {"x", ""}},
      {",", {"", ""}},
      {",x", {"", "x"}},
      {"x y", {"x", "y"}},
      {"x , y", {"x", "y"}},
      {"  x\t\x01y\x1f,z  ", {"x", "y", "z"}},
      {"x, ", {"x"}},  // the comma is not the last byte, so no empty field follows
      {"x ,", {"x", ""}},
      {"x,\xe3\x81\x82\x7f", {"x", "\xe3\x81\x82\x7f"}},  // bytes above 32 belong to the field
      {"a\0b,c"sv, {"a"}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(SplitCommaText(c.line), c.fields) << ::testing::PrintToString(std::string(c.line));
}

TEST(SplitCommaText, QuotedFields) {
  const struct {
    std::string_view line;
    Fields fields;
  } cases[] = {
      {R"("a b",c)", {"a b", "c"}},
      {R"("a,b",c)", {"a,b", "c"}},
      {R"("say ""hi""",x)", {R"(say "hi")", "x"}},
      {R"("",x)", {"", "x"}},
      {R"("""")", {R"(")"}},
      {R"(x,"")", {"x", ""}},
      {R"("ab"cd,e)", {"ab", "cd", "e"}},  // reading goes on after the closing quote
      {R"( "a" , "b" )", {"a", "b"}},
      {R"("a",)", {"a", ""}},
      {R"("open, to the end)", {"open, to the end"}},  // no closing quote
      {R"(x,"open ""q"" ,y)", {"x", R"(open "q" ,y)"}},
      {R"(x,")", {"x", ""}},
      {R"(a"b,c)", {R"(a"b)", "c"}},  // a quote inside an unquoted field is a plain byte
  };
  for (const auto& c : cases) EXPECT_EQ(SplitCommaText(c.line), c.fields) << c.line;
}

}  // namespace
}  // namespace pulsimo
