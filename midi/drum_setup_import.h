// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/drum_pattern.h"

namespace pulsimo {

// The messages of a system exclusive file (.syx), F0 to F7 one after the
// other. What lies between them, or a message cut short by the next F0 or by
// the file's end, comes back as one run of its own bytes, for the caller to
// count as left out.
std::vector<std::span<const std::uint8_t>> SystemExclusiveMessages(std::span<const std::uint8_t> bytes);

// What a file of GS drum setup messages gives a pattern.
struct TDrumSetupImport {
  TPatternContent Content;            // the pattern with the values set
  int SetupMessages = 0;              // GS drum setup writes of map 1 (any device ID)
  int Notes = 0;                      // the tracks' notes that took a value
  int Values = 0;                     // the track values set (a note on two tracks sets both)
  std::vector<int> NotesNotOnATrack;  // named by a write, held by no track; in order
  int OtherMessages = 0;              // messages, or runs of bytes, that are none of those
};

// One drum setup value (pitch as the play note) set into every track of the
// note, the play note turned back into the relative pitch coarse, as near as
// it goes. Returns how many tracks took it.
int SetDrumSetupValue(TPatternContent& content, int note, int param, int value);

// The drum setup writes applied to every track whose instrument's note they
// name, in the file's order (the play note back to the relative pitch
// coarse, as near as it goes); nothing else of base changes.
TDrumSetupImport ImportDrumSetup(const TPatternContent& base, std::span<const std::uint8_t> bytes);

// What an import gave, for the status bar and standard error: "Drum setup
// read from FILE: 8 notes, 48 values", with the notes not on a track and the
// messages left out. Empty when the file held no drum setup at all.
std::string DrumSetupImportText(const TDrumSetupImport& import, const std::string& file);

// The largest .syx taken: a drum setup is some kilobytes, a module's whole dump fits too.
inline constexpr std::size_t MaxDrumSetupFileBytes = std::size_t{16} << 20;

// Whether a file's first bytes are those of system exclusive messages (a .syx) rather than of a pattern file.
inline bool IsSystemExclusive(std::string_view firstBytes) {
  return !firstBytes.empty() && static_cast<unsigned char>(firstBytes.front()) == 0xF0;
}

// Why a file with no drum setup message cannot be taken.
const char* NoDrumSetupText();

}  // namespace pulsimo
