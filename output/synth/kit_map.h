// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <functional>
#include <string>
#include <vector>

namespace pulsimo {

// Which SoundFont preset each GS drum-set program plays.
struct TKitMap {
  struct TKit {
    int SoundFont = 0;  // the synth's id of the font
    int Program = 0;    // the preset in the font's drum bank
  };
  // Kits[0] is the standard kit: the General MIDI font's, else the GS font's.
  std::vector<TKit> Kits;
  // Program 0..127 -> index into Kits.
  std::array<int, 128> KitOfProgram{};
  // Programs no font holds, which play the standard kit in their place (the
  // standard kit itself, when no font holds it: nothing sounds then).
  std::array<bool, 128> Missing{};
};

inline constexpr int StandardKitProgram = 0;

// Each program plays the General MIDI font's kit, else the GS font's, else
// the standard kit. gs is -1 when there is no GS font. hasKit(font, program)
// tells whether a font holds that drum-bank preset.
TKitMap MapKits(int generalMidi, int gs, const std::function<bool(int font, int program)>& hasKit);

// What is told when the SoundFonts lack a kit program: "kit 50 Ethnic is not
// in the SoundFont; 01 Standard plays", in the user's language.
std::string KitNotInSoundFontText(int program);

}  // namespace pulsimo
