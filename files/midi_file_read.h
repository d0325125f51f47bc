// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "midi/drum_setup_import.h"
#include "midi/standard_midi_file.h"

namespace pulsimo {

// A song read from a Standard MIDI File on disk; none when it cannot be read,
// is too large or does not add up. why then gets the reason, in the user's language.
std::optional<TMidiFile> ReadSongFile(const std::filesystem::path& file, std::string* why);

// A .syx file's GS drum setup set into base's tracks; none when the file
// cannot be read, is too large or holds no drum setup, why then telling so.
std::optional<TDrumSetupImport> ReadDrumSetupFile(const std::filesystem::path& file, const TPatternContent& base,
                                                  std::string* why);

// Which of them a file's first bytes make it: a song ("MThd"), exclusive
// messages (F0), or neither (a pattern file, say). Neither for a file that
// cannot be read.
enum class TMidiFileKind { Song, SystemExclusive, Neither };
TMidiFileKind MidiFileKindOf(const std::filesystem::path& file);

}  // namespace pulsimo
