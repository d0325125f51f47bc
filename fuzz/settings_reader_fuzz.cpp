// SPDX-License-Identifier: GPL-3.0-or-later
// libFuzzer target: any bytes through the settings reader.
//
// Beyond the sanitizers' checks: what the program writes it must read back.
// A document read and written reads back to one that writes the same text,
// and a value written reads back as written, less the blanks at its ends.

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "files/settings_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  pulsimo::TSettingsFile doc = pulsimo::TSettingsFile::Parse(bytes);
  (void)doc.ReadString("dev", "gakki", "none");
  (void)doc.ReadInteger("dev", "num", 0);
  const std::string_view value = bytes.substr(0, 64);
  doc.WriteString("synth", "soundfont", value);
  doc.Remove("dev", "num");

  const std::string written = doc.Format();
  const pulsimo::TSettingsFile read = pulsimo::TSettingsFile::Parse(written);
  if (read.Format() != pulsimo::TSettingsFile::Parse(read.Format()).Format()) std::abort();

  std::string expected(value);  // a line break in a value is written as a blank
  for (char& c : expected)
    if (c == '\r' || c == '\n') c = ' ';
  if (read.ReadString("synth", "soundfont", "") != pulsimo::TrimSettingsText(expected)) std::abort();
  return 0;
}
