// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/drum_lists.h"

#include <gtest/gtest.h>

namespace pulsimo {
namespace {

TEST(DrumLists, InstrumentNoteIsIndexPlus35) {
  for (int i = 0; i < InstrumentCount; ++i) EXPECT_EQ(InstrumentNote(i), i + 35) << InstrumentEntries[i];
  EXPECT_EQ(InstrumentEntries[0], "35 Acoustic Bass Drum");
  EXPECT_EQ(InstrumentEntries[5], "40 Electoric Snare");
  EXPECT_EQ(InstrumentEntries[46], "81 Open Triangle");
}

TEST(DrumLists, KitProgramIsEntryNumberMinusOne) {
  const int programs[KitCount] = {0, 1, 8, 16, 24, 25, 32, 40, 48, 49, 56};
  for (int i = 0; i < KitCount; ++i) EXPECT_EQ(KitProgram(i), programs[i]) << KitEntries[i];
  EXPECT_EQ(KitEntries[0], "01  Standard");
  EXPECT_EQ(KitEntries[10], "57  SFX");
}

}  // namespace
}  // namespace pulsimo
