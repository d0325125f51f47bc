// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <filesystem>
#include <optional>

namespace pulsimo {

// What the window program's command line asks for.
struct TCommandLine {
  std::optional<int> ExitStatus;                 // set: the program ends at once with it
  std::optional<std::filesystem::path> Pattern;  // a pattern file to open once started
};

// Reads the arguments before anything else runs: --help and --version print
// and end, a bad argument is told on standard error (status 2), and with no
// display to show the window on the program says so and ends (status 1). Needs
// no display itself. Call after UseTranslations.
TCommandLine ReadCommandLine(int argc, char** argv);

}  // namespace pulsimo
