// SPDX-License-Identifier: GPL-3.0-or-later
#include "output/synth/kit_map.h"

#include "core/drum_lists.h"
#include "core/translation.h"

namespace pulsimo {

TKitMap MapKits(int generalMidi, int gs, const std::function<bool(int font, int program)>& hasKit) {
  TKitMap map;
  // The standard kit from the font that has one; with none, it is missing too.
  const bool gsStandard = !hasKit(generalMidi, StandardKitProgram) && gs >= 0 && hasKit(gs, StandardKitProgram);
  map.Kits.push_back({gsStandard ? gs : generalMidi, StandardKitProgram});
  for (int program = 0; program < 128; ++program) {
    int font = -1;
    if (hasKit(generalMidi, program))
      font = generalMidi;
    else if (gs >= 0 && hasKit(gs, program))
      font = gs;
    if (font < 0 || program == StandardKitProgram) {
      map.KitOfProgram[static_cast<std::size_t>(program)] = 0;
      map.Missing[static_cast<std::size_t>(program)] = font < 0;
    } else {
      map.KitOfProgram[static_cast<std::size_t>(program)] = static_cast<int>(map.Kits.size());
      map.Kits.push_back({font, program});
    }
  }
  return map;
}

namespace {

// A kit as a sentence names it: "50 Ethnic", the list's two spaces as one.
std::string KitName(int program) {
  for (int k = 0; k < KitCount; ++k)
    if (KitProgram(k) == program) {
      std::string name(KitEntries[static_cast<std::size_t>(k)]);
      for (std::size_t at; (at = name.find("  ")) != std::string::npos;) name.erase(at, 1);
      return name;
    }
  // A program outside the list goes by its number counted from 1, so 50 gives "51".
  return std::to_string(program + 1);
}

}  // namespace

std::string KitNotInSoundFontText(int program) {
  return Format(_("kit %1 is not in the SoundFont; %2 plays"), {KitName(program), KitName(StandardKitProgram)});
}

}  // namespace pulsimo
