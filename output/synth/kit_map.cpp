// SPDX-License-Identifier: GPL-3.0-or-later
#include "output/synth/kit_map.h"

namespace pulsimo {

TKitMap MapKits(int generalMidi, int gs, const std::function<bool(int font, int program)>& hasKit) {
  TKitMap map;
  map.Kits.push_back({generalMidi, StandardKitProgram});
  for (int program = 0; program < 128; ++program) {
    int font = -1;
    if (hasKit(generalMidi, program))
      font = generalMidi;
    else if (gs >= 0 && hasKit(gs, program))
      font = gs;
    if (font < 0 || (program == StandardKitProgram && font == generalMidi)) {
      map.KitOfProgram[static_cast<std::size_t>(program)] = 0;
    } else {
      map.KitOfProgram[static_cast<std::size_t>(program)] = static_cast<int>(map.Kits.size());
      map.Kits.push_back({font, program});
    }
  }
  return map;
}

}  // namespace pulsimo
