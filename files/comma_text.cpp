// SPDX-License-Identifier: GPL-3.0-or-later
#include "files/comma_text.h"

namespace pulsimo {

namespace {

// Cuts text into lines, and a line into fields, each in one forward pass. SplitLines returns views
// that stay valid only as long as the caller's text, while SplitCommaText returns copies, since
// doubled quotes must be shortened.
bool IsSeparator(char c) {
  const auto b = static_cast<unsigned char>(c);
  return b >= 1 && b <= 32;
}

}  // namespace

std::vector<std::string_view> SplitLines(std::string_view text) {
  text = text.substr(0, text.find('\0'));
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\r' && text[i] != '\n') continue;
    lines.push_back(text.substr(start, i - start));
    // CR LF counts as one end: "a\r\n\nb" gives "a", "" and "b".
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    start = i + 1;
  }
  if (start < text.size()) lines.push_back(text.substr(start));
  return lines;
}

std::vector<std::string> SplitCommaText(std::string_view line) {
  line = line.substr(0, line.find('\0'));
  const std::size_t n = line.size();
  std::vector<std::string> fields;
  std::size_t i = 0;
  auto skipSeparators = [&] {
    while (i < n && IsSeparator(line[i])) ++i;
  };

  skipSeparators();
  // Separators are already skipped here, so an empty unquoted field can only stand before a comma,
  // which is then consumed; thus each pass advances.
  while (i < n) {
    std::string field;
    if (line[i] == '"') {
      for (++i; i < n; ++i) {
        if (line[i] != '"') {
          field += line[i];
        } else if (i + 1 < n && line[i + 1] == '"') {
          field += '"';
          ++i;
        } else {
          ++i;  // past the closing quote
          break;
        }
      }
    } else {
      const std::size_t start = i;
      while (i < n && !IsSeparator(line[i]) && line[i] != ',') ++i;
      field.assign(line.substr(start, i - start));
    }
    fields.push_back(std::move(field));
    skipSeparators();
    if (i < n && line[i] == ',') {
      // "a," gives "a" and "", but "a, " gives only "a".
      if (i == n - 1) fields.emplace_back();
      ++i;
      skipSeparators();
    }
  }
  return fields;
}

}  // namespace pulsimo
