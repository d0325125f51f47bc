// SPDX-License-Identifier: GPL-3.0-or-later
#include "midi/gs_messages.h"

#include "core/drum_lists.h"

namespace pulsimo {

void PlayDrumNote(IMidiSink& sink, const TPatternSnapshot& pattern, std::int32_t velocity, int note, int track) {
  // A kit index outside the list (only a hand-edited file brings one) plays the standard kit.
  const int kit = pattern.DrumKit;
  const int program = (kit >= 0 && kit < KitCount) ? KitProgram(kit) : 0;
  const TDrumParams& params = pattern.Tracks[track].Params;

  sink.SendShort(ShortMessage(ProgramChangeCh10, program));
  for (int i = 0; i < DrumParamCount; ++i) {
    sink.SendShort(ShortMessage(ControlChangeCh10, NrpnMsbControl, DrumNrpnMsb[i]));
    sink.SendShort(ShortMessage(ControlChangeCh10, NrpnLsbControl, note));
    sink.SendShort(ShortMessage(ControlChangeCh10, DataEntryMsbControl, params[i]));
  }
  sink.SendShort(ShortMessage(ControlChangeCh10, ChannelVolumeControl, pattern.Volume));
  sink.SendShort(ShortMessage(NoteOnCh10, note, velocity));
}

void StopDrumNote(IMidiSink& sink, int note) { sink.SendShort(ShortMessage(NoteOnCh10, note, 0)); }

}  // namespace pulsimo
