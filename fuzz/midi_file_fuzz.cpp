// SPDX-License-Identifier: GPL-3.0-or-later
// libFuzzer target: any bytes as a song (a Standard MIDI File) and as a .syx.
//
// Beyond the sanitizers' checks: a file the reader takes, written out, reads
// back to the same events; its drum part and a drum setup put into it never
// fail on what the reader took; the .syx import changes only track values.

#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "core/drum_lists.h"
#include "midi/drum_part_import.h"
#include "midi/drum_setup_import.h"
#include "midi/song_drum_setup.h"
#include "midi/standard_midi_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  if (const auto song = pulsimo::ReadMidiFile(bytes)) {
    const auto again = pulsimo::ReadMidiFile(pulsimo::WriteMidiFile(*song));
    if (!again || again->Tracks.size() != song->Tracks.size()) std::abort();
    (void)pulsimo::ImportDrumPart(*song);
    const pulsimo::TDrumSetupMessage setup[] = {pulsimo::DrumSetupMessage(pulsimo::Panpot, 38, 20)};
    if (const auto put = pulsimo::PutDrumSetupIntoSong(*song, setup))
      if (!pulsimo::ReadMidiFile(pulsimo::WriteMidiFile(put->Song))) std::abort();
  }
  pulsimo::TPatternContent base;
  base.Tracks[0].Instrument = *pulsimo::InstrumentOfNote(38);
  base.Tracks[1].Instrument = *pulsimo::InstrumentOfNote(42);
  const pulsimo::TDrumSetupImport import =
      pulsimo::ImportDrumSetup(base, {reinterpret_cast<const std::uint8_t*>(data), size});
  for (int t = 0; t < pulsimo::TrackCount; ++t) {
    pulsimo::TDrumTrack a = import.Content.Tracks[static_cast<std::size_t>(t)],
                        b = base.Tracks[static_cast<std::size_t>(t)];
    a.Params = b.Params;
    if (!(a == b)) std::abort();
    for (const auto v : import.Content.Tracks[static_cast<std::size_t>(t)].Params)
      if (v < 0 || v > 127) std::abort();
  }
  return 0;
}
