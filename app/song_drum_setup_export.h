// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <filesystem>
#include <string>

#include "core/drum_pattern.h"

namespace pulsimo {

// Writes to file a copy of the song with the pattern's drum setup in front of
// its first note, in place of the drum setup it had there; file may be the
// song itself, replaced whole once written. Returns what was done, for the
// status bar. Throws std::runtime_error with the message to show when the
// pattern has no drum setup, the song cannot be read or the copy written.
std::string ExportDrumSetupIntoSong(const TPatternSnapshot& pattern, const std::filesystem::path& song,
                                    const std::filesystem::path& file);

}  // namespace pulsimo
