// SPDX-License-Identifier: GPL-3.0-or-later
// libFuzzer target: any bytes through the pattern file reader.
//
// Beyond the sanitizers' checks: whatever the reader accepts, applied to a
// pattern and written out, must read back to the very same text.

#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "files/comma_text.h"
#include "files/pattern_file.h"
#include "files/pattern_reader.h"

namespace {

std::string ApplyAndFormat(const pulsimo::TPatternFileContent& content) {
  pulsimo::TDrumPattern pattern;
  pulsimo::ApplyPatternContent(pattern, content);
  return pulsimo::FormatPattern(pattern);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  for (std::string_view line : pulsimo::SplitLines(bytes)) (void)pulsimo::SplitCommaText(line);

  const auto content = pulsimo::ReadPatternText(bytes);
  if (!content) return 0;
  const std::string written = ApplyAndFormat(*content);
  const auto again = pulsimo::ReadPatternText(written);
  if (!again || ApplyAndFormat(*again) != written) std::abort();
  return 0;
}
