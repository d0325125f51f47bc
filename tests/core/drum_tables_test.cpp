// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <array>
#include <string_view>

#include "core/default_drum_params.h"
#include "core/drum_lists.h"

namespace pulsimo {
namespace {

// The fixed tables in full: a changed entry anywhere fails here.

TEST(DrumTables, EveryInstrumentEntryAndNote) {
  // The position of an entry counts as much as its content. Indexes 0 to 46 hold notes 35 to 81,
  // 47 to 54 hold notes 27 to 34, and 55 to 60 hold notes 82 to 87. If InstrumentCount grows
  // without a new row here, the missing row has an empty text and note 0 and fails; with more rows
  // than InstrumentCount the test does not compile.
  const struct {
    std::string_view text;
    int note;
  } entries[InstrumentCount] = {
      {"35 Acoustic Bass Drum", 35},
      {"36 Bass Drum 1", 36},
      {"37 Side Stick", 37},
      {"38 Acoustic Snare", 38},
      {"39 Hand clap", 39},
      {"40 Electoric Snare", 40},
      {"41 Low Floor Tom", 41},
      {"42 Closed Hi-Hat", 42},
      {"43 High Floor Tom", 43},
      {"44 Pedal Hi-Hat", 44},
      {"45 Loe Tom", 45},
      {"46 Open Hi-Hat", 46},
      {"47 Loe Mid Tom", 47},
      {"48 Hi Mid Tom", 48},
      {"49 Crash Cymbal 1", 49},
      {"50 High Tom", 50},
      {"51 Ride Cymbal 1", 51},
      {"52 Chinees Cymbal", 52},
      {"53 Ride Bell", 53},
      {"54 Tambourine", 54},
      {"55 Splash Cymbal", 55},
      {"56 Cowbell", 56},
      {"57 Crash Cymbal 2", 57},
      {"58 Vibraslap", 58},
      {"59 Ride Cymbal 2", 59},
      {"60 Hi Bongo", 60},
      {"61 Low Bongo", 61},
      {"62 Mute Hi Conga", 62},
      {"63 Open Hi Conga", 63},
      {"64 Low Conga", 64},
      {"65 High Timbale", 65},
      {"66 Low Timbale", 66},
      {"67 High Agogo", 67},
      {"68 Low Agogo", 68},
      {"69 Cabassa", 69},
      {"70 Maracas", 70},
      {"71 Short Whistle", 71},
      {"72 Long Whistle", 72},
      {"73 Short Guiro", 73},
      {"74 Long Guiro", 74},
      {"75 Claves", 75},
      {"76 High Wood Block", 76},
      {"77 Low Wood Block", 77},
      {"78 Mute Cuica", 78},
      {"79 Open Cuica", 79},
      {"80 Mute Triangle", 80},
      {"81 Open Triangle", 81},
      // The rest of a GS kit, after the numbered entries.
      {"27 High Q", 27},
      {"28 Slap", 28},
      {"29 Scratch Push", 29},
      {"30 Scratch Pull", 30},
      {"31 Sticks", 31},
      {"32 Square Click", 32},
      {"33 Metronome Click", 33},
      {"34 Metronome Bell", 34},
      {"82 Shaker", 82},
      {"83 Jingle Bell", 83},
      {"84 Belltree", 84},
      {"85 Castanets", 85},
      {"86 Mute Surdo", 86},
      {"87 Open Surdo", 87},
  };
  for (int i = 0; i < InstrumentCount; ++i) {
    // The text is compared to the letter, spelling and spaces included, so a change to an entry
    // has to be made here too.
    EXPECT_EQ(InstrumentEntries[i], entries[i].text) << "index " << i;
    // Checked apart from the text, since a right label does not prove that the right note is
    // returned.
    EXPECT_EQ(InstrumentNote(i), entries[i].note) << "index " << i;
  }
}

TEST(DrumTables, EveryKitEntryAndProgram) {
  // The number in the text is one above the program: "26  Analog" is program 25. The index is
  // neither of them, as SFX is index 10 and program 56. Two spaces stand between number and name,
  // and the comparison includes them.
  const struct {
    std::string_view text;
    int program;
  } entries[KitCount] = {
      {"01  Standard", 0},  {"02  Tension", 1}, {"09  Room", 8},  {"17  Rock", 16},
      {"25  Electron", 24}, {"26  Analog", 25}, {"33  Jazz", 32}, {"41  Brush", 40},
      {"49  Classic", 48},  {"50  Ethnic", 49}, {"57  SFX", 56},
  };
  for (int i = 0; i < KitCount; ++i) {
    EXPECT_EQ(KitEntries[i], entries[i].text) << "index " << i;
    EXPECT_EQ(KitProgram(i), entries[i].program) << "index " << i;
  }
}

// Each line of the table holds four notes, and the comment at its end gives the first. In the line
// marked 40 the third entry is therefore note 42: {105, 84, 31}. A row put in or left out shifts
// all the notes after it.
TEST(DrumTables, EveryDefaultDrumParamsRow) {
  // TVA level, panpot and reverb send of notes 0 to 127; pitch coarse is 64
  // and the chorus and delay sends 0 on every row.
  const std::array<std::array<int, 3>, 128> rows = {{
      {92, 64, 0},     {106, 64, 0},   {117, 64, 0},   {112, 64, 0},    // 0..
      {116, 64, 0},    {127, 64, 0},   {94, 64, 0},    {127, 64, 0},    // 4..
      {108, 64, 0},    {100, 64, 0},   {103, 64, 0},   {115, 64, 0},    // 8..
      {90, 64, 0},     {79, 64, 0},    {81, 64, 0},    {99, 64, 0},     // 12..
      {117, 64, 0},    {127, 64, 60},  {127, 64, 60},  {127, 64, 60},   // 16..
      {127, 64, 0},    {127, 64, 0},   {107, 64, 0},   {107, 64, 0},    // 20..
      {120, 64, 50},   {102, 64, 50},  {114, 64, 75},  {79, 49, 127},   // 24..
      {107, 49, 127},  {87, 54, 63},   {91, 54, 63},   {115, 64, 63},   // 28..
      {127, 54, 0},    {103, 64, 63},  {103, 64, 63},  {127, 64, 0},    // 32..
      {127, 64, 0},    {127, 64, 127}, {99, 64, 127},  {117, 54, 127},  // 36..
      {127, 64, 127},  {116, 34, 127}, {105, 84, 31},  {125, 49, 127},  // 40..
      {85, 84, 32},    {116, 58, 127}, {115, 84, 31},  {125, 70, 127},  // 44..
      {116, 80, 127},  {106, 84, 127}, {125, 94, 127}, {112, 44, 127},  // 48..
      {111, 44, 127},  {99, 44, 127},  {119, 74, 63},  {85, 54, 127},   // 52..
      {116, 84, 63},   {111, 44, 127}, {104, 29, 127}, {105, 46, 127},  // 56..
      {100, 29, 95},   {93, 29, 95},   {93, 39, 127},  {84, 39, 127},   // 60..
      {114, 44, 95},   {127, 84, 127}, {127, 84, 127}, {91, 29, 100},   // 64..
      {91, 29, 100},   {90, 29, 63},   {107, 24, 63},  {79, 99, 127},   // 68..
      {83, 99, 127},   {107, 94, 63},  {111, 94, 63},  {110, 84, 95},   // 72..
      {107, 99, 95},   {107, 99, 95},  {83, 44, 127},  {87, 44, 127},   // 76..
      {95, 24, 95},    {95, 24, 127},  {120, 94, 63},  {119, 99, 127},  // 80..
      {123, 104, 127}, {123, 34, 95},  {127, 44, 95},  {127, 44, 95},   // 84..
      {117, 64, 127},  {127, 64, 0},   {127, 64, 0},   {127, 64, 0},    // 88..
      {127, 64, 0},    {127, 64, 0},   {127, 64, 0},   {127, 64, 64},   // 92..
      {127, 64, 64},   {123, 64, 64},  {119, 64, 64},  {115, 64, 64},   // 96..
      {127, 64, 64},   {126, 64, 64},  {127, 64, 127}, {98, 64, 127},   // 100..
      {98, 64, 127},   {104, 64, 64},  {120, 64, 64},  {122, 64, 64},   // 104..
      {99, 64, 64},    {106, 64, 64},  {103, 64, 64},  {105, 64, 64},   // 108..
      {127, 64, 64},   {110, 64, 64},  {110, 64, 64},  {110, 64, 64},   // 112..
      {103, 64, 64},   {107, 64, 64},  {127, 64, 127}, {110, 64, 64},   // 116..
      {110, 64, 64},   {101, 64, 64},  {127, 64, 64},  {127, 64, 127},  // 120..
      {117, 64, 127},  {116, 64, 127}, {127, 64, 64},  {127, 64, 127},  // 124..
  }};
  // The note number is itself the row index, so the loop must cover exactly the 128 rows.
  for (int note = 0; note < 128; ++note) {
    // The names bind by position, so their order has to match the columns: level, panpot, reverb
    // send. The cast only suits the array's unsigned index; note is never negative here.
    const auto& [tva, pan, reverb] = rows[static_cast<std::size_t>(note)];
    // The three columns fill places 1 to 3 between the fixed values: note 27 with {79, 49, 127} is
    // expected as {64, 79, 49, 127, 0, 0}. EXPECT lets the loop go on after a mismatch, so one run
    // names every note that differs.
    EXPECT_EQ(DefaultDrumParams(note), (TDrumParams{64, tva, pan, reverb, 0, 0})) << "note " << note;
  }
}

}  // namespace
}  // namespace pulsimo
