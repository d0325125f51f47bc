// SPDX-License-Identifier: GPL-3.0-or-later
#include "midi/gs_messages.h"

#include "core/drum_lists.h"

namespace pulsimo {

TShortMessage KitProgramChange(const TPatternSnapshot& pattern) {
  // A kit index outside the list (only a hand-edited file brings one) plays the standard kit.
  const int kit = pattern.DrumKit;
  return ShortMessage(ProgramChangeCh10, (kit >= 0 && kit < KitCount) ? KitProgram(kit) : 0);
}

// track only picks the parameter set, unchecked here; the note sent is the caller's.
THitBurst HitBurst(const TPatternSnapshot& pattern, std::int32_t velocity, int note, int track) {
  return HitBurst(KitProgramChange(pattern), pattern.Tracks[track].Params, pattern.Volume, note, velocity);
}

// Fills the burst exactly: 1 kit, 6 x 3 NRPN messages, 1 volume and 1 note-on make 21, so another
// parameter needs a larger HitMessageCount.
THitBurst HitBurst(TShortMessage kit, const TDrumParams& params, std::int32_t volume, int note, std::int32_t velocity) {
  THitBurst burst{};
  std::size_t i = 0;
  burst[i++] = kit;
  for (int p = 0; p < DrumParamCount; ++p) {
    // MSB and LSB select the parameter and note that the data entry then writes, so it must follow
    // both.
    burst[i++] = ShortMessage(ControlChangeCh10, NrpnMsbControl, GsDrumParams[static_cast<std::size_t>(p)].NrpnMsb);
    burst[i++] = ShortMessage(ControlChangeCh10, NrpnLsbControl, note);
    burst[i++] = ShortMessage(ControlChangeCh10, DataEntryMsbControl, params[p]);
  }
  burst[i++] = ShortMessage(ControlChangeCh10, ChannelVolumeControl, volume);
  // Goes last so the hit sounds with the settings above; a velocity below 0 is clamped to 0, which
  // means note-off.
  burst[i++] = ShortMessage(NoteOnCh10, note, velocity);
  return burst;
}

}  // namespace pulsimo
