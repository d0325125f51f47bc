// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <filesystem>
#include <optional>
#include <ostream>
#include <string>

namespace pulsimo {

struct TGetDrumSetupOptions {
  std::string Device;                           // exact name or list index, as --play takes it
  std::optional<std::string> Source;            // --input: what to connect to Pulsimo:in ("JACK:client:port")
  std::filesystem::path PatternFile;            // the pattern whose tracks' notes are asked
  std::optional<std::filesystem::path> Output;  // none: standard output
};

// --get-drum-setup: opens the device (no reset: it would lose what is to be
// read), connects the source to Pulsimo:in when one is given, asks the
// module for the six values of each track's note and writes the pattern
// with what came back, as a pattern file. What came back is told on err.
// Exit status: 0 when any value came back, 1 when none did or the pattern,
// the device, the source or the output failed (told on err).
int RunGetDrumSetup(const TGetDrumSetupOptions& options, std::ostream& err);

}  // namespace pulsimo
