// SPDX-License-Identifier: GPL-3.0-or-later
#include "midi/drum_setup.h"

#include <bitset>

namespace pulsimo {

// Turns a pattern into drum setup messages: DrumSetupTracks picks one track for each note from 0
// to 127, and DrumSetupMessages makes a message for each of its parameters. The pointers lead into
// the given pattern, which must outlive them.
std::vector<const TTrackSnapshot*> DrumSetupTracks(const TPatternSnapshot& pattern) {
  std::vector<const TTrackSnapshot*> tracks;
  std::bitset<128> done;
  for (const TTrackSnapshot& track : pattern.Tracks) {
    if (!track.Note || *track.Note < 0 || *track.Note > 127 || done[static_cast<std::size_t>(*track.Note)]) continue;
    done.set(static_cast<std::size_t>(*track.Note));
    tracks.push_back(&track);
  }
  return tracks;
}

std::vector<TDrumSetupMessage> DrumSetupMessages(const TPatternSnapshot& pattern) {
  std::vector<TDrumSetupMessage> messages;
  for (const TTrackSnapshot* track : DrumSetupTracks(pattern)) {
    const int note = *track->Note;
    for (int p = 0; p < DrumParamCount; ++p) {
      const int value = track->Params[static_cast<std::size_t>(p)];
      // Coarse pitch is sent as a play note, worked out from the track's own note; other values go
      // as stored.
      messages.push_back(DrumSetupMessage(p, note, p == PitchCoarse ? PlayNoteOf(note, value) : value));
    }
  }
  return messages;
}

}  // namespace pulsimo
