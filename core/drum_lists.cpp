// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/drum_lists.h"

namespace pulsimo {

// The entry texts are shown to the user as they stand, spelling included.
// clang-format off
const std::array<std::string_view, InstrumentCount> InstrumentEntries = {
    "35 Acoustic Bass Drum", "36 Bass Drum 1",     "37 Side Stick",     "38 Acoustic Snare",
    "39 Hand clap",          "40 Electoric Snare", "41 Low Floor Tom",  "42 Closed Hi-Hat",
    "43 High Floor Tom",     "44 Pedal Hi-Hat",    "45 Loe Tom",        "46 Open Hi-Hat",
    "47 Loe Mid Tom",        "48 Hi Mid Tom",      "49 Crash Cymbal 1", "50 High Tom",
    "51 Ride Cymbal 1",      "52 Chinees Cymbal",  "53 Ride Bell",      "54 Tambourine",
    "55 Splash Cymbal",      "56 Cowbell",         "57 Crash Cymbal 2", "58 Vibraslap",
    "59 Ride Cymbal 2",      "60 Hi Bongo",        "61 Low Bongo",      "62 Mute Hi Conga",
    "63 Open Hi Conga",      "64 Low Conga",       "65 High Timbale",   "66 Low Timbale",
    "67 High Agogo",         "68 Low Agogo",       "69 Cabassa",        "70 Maracas",
    "71 Short Whistle",      "72 Long Whistle",    "73 Short Guiro",    "74 Long Guiro",
    "75 Claves",             "76 High Wood Block", "77 Low Wood Block", "78 Mute Cuica",
    "79 Open Cuica",         "80 Mute Triangle",   "81 Open Triangle",
    // The rest of a GS kit's notes, below and above General MIDI's.
    "27 High Q",             "28 Slap",            "29 Scratch Push",   "30 Scratch Pull",
    "31 Sticks",             "32 Square Click",    "33 Metronome Click", "34 Metronome Bell",
    "82 Shaker",             "83 Jingle Bell",     "84 Belltree",       "85 Castanets",
    "86 Mute Surdo",         "87 Open Surdo",
};
// clang-format on

const std::array<std::string_view, KitCount> XgKitEntries = {
    "Standard Kit", "Standard2 Kit", "Room Kit",    "Rock Kit",  "Electro Kit", "Analog Kit",
    "Jazz Kit",     "Brush Kit",     "Classic Kit", "SFX Kit 1", "SFX Kit 2",
};

// clang-format off
const std::array<std::string_view, KitCount> KitEntries = {
    "01  Standard", "02  Tension", "09  Room",    "17  Rock",    "25  Electron", "26  Analog",
    "33  Jazz",     "41  Brush",   "49  Classic", "50  Ethnic", "57  SFX",
};
// clang-format on

namespace {

// Reads the first two characters as tens and units without checking them, so an entry passed here
// must start with two digits, and a number below ten needs its leading zero: "01  Standard" gives
// 0 * 10 + 1 = 1.
int LeadingTwoDigits(std::string_view entry) { return (entry[0] - '0') * 10 + (entry[1] - '0'); }

}  // namespace

// The at() throws std::out_of_range outside 0..60, so a track's -1 for no instrument must be
// caught before the call.
int InstrumentNote(int index) { return LeadingTwoDigits(InstrumentEntries.at(index)); }

// The inverse of InstrumentNote, worked out from the table's order instead of searched for, so the
// three ranges must move with the table: notes 35..81 come first, at indexes 0..46.
std::optional<int> InstrumentOfNote(int note) {
  constexpr int FirstNumbered = 35, LastNumbered = 81, HighestNote = 87;
  if (note >= FirstNumbered && note <= LastNumbered) return note - FirstNumbered;
  if (note >= LowestInstrumentNote && note < FirstNumbered)
    return NumberedInstrumentCount + note - LowestInstrumentNote;
  // Notes 82..87 follow the 47 numbered entries and the 8 low ones: note 82 gives 47 + 8 + 82 - 81
  // - 1 = 55.
  if (note > LastNumbered && note <= HighestNote)
    return NumberedInstrumentCount + (FirstNumbered - LowestInstrumentNote) + note - LastNumbered - 1;
  return std::nullopt;
}

// Index 0 is note 35 and lands on row 8, while index 47, note 27, lands on row 0.
int InstrumentRow(int index) { return InstrumentNote(index) - LowestInstrumentNote; }

// A row outside 0..60 has no note in the list and gives -1, the value a track stores for no
// instrument.
int InstrumentAtRow(int row) { return InstrumentOfNote(row + LowestInstrumentNote).value_or(-1); }

// Index 4, "25  Electron", gives program 24.
int KitProgram(int index) { return LeadingTwoDigits(KitEntries.at(index)) - 1; }

}  // namespace pulsimo
