// SPDX-License-Identifier: GPL-3.0-or-later
#include "output/synth/kit_map.h"

#include <gtest/gtest.h>

#include <set>
#include <utility>

namespace pulsimo {
namespace {

// Each program: the General MIDI font's kit first, then the GS font's, else
// the standard kit; the standard kit is always entry 0.
TEST(KitMap, EachProgramTakesTheFirstFontThatHasIt) {
  constexpr int Gm = 3, Gs = 7;
  const std::set<std::pair<int, int>> presets = {{Gm, 0}, {Gm, 8}, {Gs, 8}, {Gs, 56}, {Gs, 0}};
  const auto has = [&](int font, int program) { return presets.count({font, program}) > 0; };

  const TKitMap map = MapKits(Gm, Gs, has);
  ASSERT_EQ(map.Kits.size(), 3U);
  EXPECT_EQ(map.Kits[0].SoundFont, Gm);
  EXPECT_EQ(map.Kits[0].Program, 0);
  const struct {
    int program, font, kitProgram;
  } cases[] = {{0, Gm, 0}, {8, Gm, 8}, {56, Gs, 56}, {1, Gm, 0}, {127, Gm, 0}};
  for (const auto& c : cases) {
    const TKitMap::TKit& kit =
        map.Kits[static_cast<std::size_t>(map.KitOfProgram[static_cast<std::size_t>(c.program)])];
    EXPECT_EQ(kit.SoundFont, c.font) << "program " << c.program;
    EXPECT_EQ(kit.Program, c.kitProgram) << "program " << c.program;
  }

  // Without a GS font the SFX program falls back to the standard kit.
  const TKitMap gmOnly = MapKits(Gm, -1, has);
  EXPECT_EQ(gmOnly.KitOfProgram[56], 0);
  EXPECT_EQ(gmOnly.Kits.size(), 2U);

  // A standard kit only the GS font has is played from there; one no font
  // has is missing too, as nothing sounds.
  const TKitMap gsStandard = MapKits(Gm, Gs, [&](int font, int program) { return font == Gs && has(font, program); });
  EXPECT_EQ(gsStandard.Kits[0].SoundFont, Gs);
  EXPECT_FALSE(gsStandard.Missing[0]);
  const TKitMap none = MapKits(Gm, -1, [](int, int) { return false; });
  EXPECT_TRUE(none.Missing[0]);

  // What falls back is missing, and says so.
  EXPECT_TRUE(gmOnly.Missing[56]);
  EXPECT_FALSE(map.Missing[56]);
  EXPECT_TRUE(map.Missing[48]);
  EXPECT_FALSE(map.Missing[0]);
  EXPECT_FALSE(map.Missing[8]);
  EXPECT_EQ(KitNotInSoundFontText(49), "kit 50 Ethnic is not in the SoundFont; 01 Standard plays");
}

}  // namespace
}  // namespace pulsimo
