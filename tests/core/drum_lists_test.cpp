// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/drum_lists.h"

#include <gtest/gtest.h>

namespace pulsimo {
namespace {

// Checks the instrument and kit lists against the numbers they stand for. Instruments have two
// orders: the index in InstrumentEntries, where notes 35 to 81 come first, and the row shown,
// which follows the note. The test walks the rows and goes from row to index to note and back.
TEST(DrumLists, TheNumberedEntriesAreNotes35To81AndTheListHoldsEveryGsNoteInOrder) {
  for (int i = 0; i < NumberedInstrumentCount; ++i) EXPECT_EQ(InstrumentNote(i), i + 35) << InstrumentEntries[i];
  EXPECT_EQ(InstrumentEntries[0], "35 Acoustic Bass Drum");
  EXPECT_EQ(InstrumentEntries[5], "40 Electoric Snare");
  EXPECT_EQ(InstrumentEntries[46], "81 Open Triangle");
  // Shown in note order, 27 High Q to 87 Open Surdo, each entry once.
  for (int row = 0; row < InstrumentCount; ++row) {
    const int index = InstrumentAtRow(row);
    // Stops here on a negative index, which would otherwise be used in the lookups below.
    ASSERT_GE(index, 0) << row;
    EXPECT_EQ(InstrumentNote(index), 27 + row);
    EXPECT_EQ(InstrumentRow(index), row);
    EXPECT_EQ(InstrumentOfNote(27 + row), index);
  }
  EXPECT_EQ(InstrumentEntries[InstrumentAtRow(0)], "27 High Q");
  EXPECT_EQ(InstrumentEntries[InstrumentAtRow(InstrumentCount - 1)], "87 Open Surdo");
  // 26 and 88 lie just outside the list's two ends.
  for (int note : {0, 26, 88, 127}) EXPECT_FALSE(InstrumentOfNote(note)) << note;
}

TEST(DrumLists, KitProgramIsEntryNumberMinusOne) {
  const int programs[KitCount] = {0, 1, 8, 16, 24, 25, 32, 40, 48, 49, 56};
  for (int i = 0; i < KitCount; ++i) EXPECT_EQ(KitProgram(i), programs[i]) << KitEntries[i];
  EXPECT_EQ(KitEntries[0], "01  Standard");
  EXPECT_EQ(KitEntries[10], "57  SFX");
}

}  // namespace
}  // namespace pulsimo
