// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <optional>
#include <string_view>

namespace pulsimo {

// The fixed instrument list (General MIDI drum notes 35..81) and GS kit list.
// Tracks and pattern files store indexes into them, never notes or programs.
inline constexpr int InstrumentCount = 47;
inline constexpr int KitCount = 11;

extern const std::array<std::string_view, InstrumentCount> InstrumentEntries;
extern const std::array<std::string_view, KitCount> KitEntries;

// The note of an instrument entry: the number in its first two characters.
int InstrumentNote(int index);
// The entry of a note; none for a note the list lacks.
std::optional<int> InstrumentOfNote(int note);
// The program value of a kit entry: the number in its first two characters, minus 1.
int KitProgram(int index);

}  // namespace pulsimo
