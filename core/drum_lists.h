// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <optional>
#include <string_view>

namespace pulsimo {

// The fixed instrument list and GS kit list. Tracks store indexes into them,
// never notes or programs. The instruments are every note a GS kit defines,
// 27..87: indexes 0..46 are General MIDI's notes 35..81, as pattern files
// have always numbered them; 47..54 are notes 27..34 and 55..60 notes 82..87.
// Lists show them in note order (InstrumentRow).
inline constexpr int InstrumentCount = 61;
inline constexpr int NumberedInstrumentCount = 47;  // the indexes a pattern file writes as numbers
inline constexpr int LowestInstrumentNote = 27;
inline constexpr int KitCount = 11;

extern const std::array<std::string_view, InstrumentCount> InstrumentEntries;
extern const std::array<std::string_view, KitCount> KitEntries;
// The same places in an XG module's list of kits.
extern const std::array<std::string_view, KitCount> XgKitEntries;

// The note of an instrument entry: the number in its first two characters.
int InstrumentNote(int index);
// The entry of a note; none for a note the list lacks.
std::optional<int> InstrumentOfNote(int note);
// Where an entry stands in a list shown in note order, and the entry there.
int InstrumentRow(int index);
int InstrumentAtRow(int row);
// The program value of a kit entry: the number in its first two characters, minus 1.
int KitProgram(int index);

}  // namespace pulsimo
