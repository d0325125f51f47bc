// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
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

// The bytes of the argument Qt read as decoded, as the system gave them: a
// name that is not UTF-8 would not come back from Qt's text.
std::filesystem::path RawArgument(int argc, char** argv, const QString& decoded);

}  // namespace pulsimo
