// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace pulsimo {

// How a pattern file's text is cut up.
//
// Lines: a line ends at CR LF, at a CR alone or at an LF alone, and the end is
// not part of the line; a line end at the very end does not start a further
// line; a byte 0 ends the text. An empty text has no lines.
std::vector<std::string_view> SplitLines(std::string_view text);

// Fields: bytes 1..32 separate fields just as a comma does and never belong to
// an unquoted field. A field that starts with a double quote runs to the next
// lone double quote (a doubled one stands for one), or to the end of the line
// when it has none. A comma that is the line's last byte ends with one more,
// empty field. A byte 0 ends the line.
std::vector<std::string> SplitCommaText(std::string_view line);

}  // namespace pulsimo
