// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/default_drum_params.h"

#include <array>

#include "core/drum_lists.h"

namespace pulsimo {

namespace {

// Pitch coarse is 64 and the chorus and delay sends are 0 for every note; the
// other three parameters differ note by note.
// clang-format off
constexpr std::array<std::int32_t, 128> TvaLevelByNote = {
     92, 106, 117, 112, 116, 127,  94, 127, 108, 100, 103, 115,  90,  79,  81,  99,  // 0..15
    117, 127, 127, 127, 127, 127, 107, 107, 120, 102, 114,  79, 107,  87,  91, 115,  // 16..31
    127, 103, 103, 127, 127, 127,  99, 117, 127, 116, 105, 125,  85, 116, 115, 125,  // 32..47
    116, 106, 125, 112, 111,  99, 119,  85, 116, 111, 104, 105, 100,  93,  93,  84,  // 48..63
    114, 127, 127,  91,  91,  90, 107,  79,  83, 107, 111, 110, 107, 107,  83,  87,  // 64..79
     95,  95, 120, 119, 123, 123, 127, 127, 117, 127, 127, 127, 127, 127, 127, 127,  // 80..95
    127, 123, 119, 115, 127, 126, 127,  98,  98, 104, 120, 122,  99, 106, 103, 105,  // 96..111
    127, 110, 110, 110, 103, 107, 127, 110, 110, 101, 127, 127, 117, 116, 127, 127,  // 112..127
};
// clang-format on
// clang-format off
constexpr std::array<std::int32_t, 128> PanpotByNote = {
     64,  64,  64,  64,  64,  64,  64,  64,  64,  64,  64,  64,  64,  64,  64,  64,  // 0..15
     64,  64,  64,  64,  64,  64,  64,  64,  64,  64,  64,  49,  49,  54,  54,  64,  // 16..31
     54,  64,  64,  64,  64,  64,  64,  54,  64,  34,  84,  49,  84,  58,  84,  70,  // 32..47
     80,  84,  94,  44,  44,  44,  74,  54,  84,  44,  29,  46,  29,  29,  39,  39,  // 48..63
     44,  84,  84,  29,  29,  29,  24,  99,  99,  94,  94,  84,  99,  99,  44,  44,  // 64..79
     24,  24,  94,  99, 104,  34,  44,  44,  64,  64,  64,  64,  64,  64,  64,  64,  // 80..95
     64,  64,  64,  64,  64,  64,  64,  64,  64,  64,  64,  64,  64,  64,  64,  64,  // 96..111
     64,  64,  64,  64,  64,  64,  64,  64,  64,  64,  64,  64,  64,  64,  64,  64,  // 112..127
};
// clang-format on
// clang-format off
constexpr std::array<std::int32_t, 128> ReverbSendByNote = {
      0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,  // 0..15
      0,  60,  60,  60,   0,   0,   0,   0,  50,  50,  75, 127, 127,  63,  63,  63,  // 16..31
      0,  63,  63,   0,   0, 127, 127, 127, 127, 127,  31, 127,  32, 127,  31, 127,  // 32..47
    127, 127, 127, 127, 127, 127,  63, 127,  63, 127, 127, 127,  95,  95, 127, 127,  // 48..63
     95, 127, 127, 100, 100,  63,  63, 127, 127,  63,  63,  95,  95,  95, 127, 127,  // 64..79
     95, 127,  63, 127, 127,  95,  95,  95, 127,   0,   0,   0,   0,   0,   0,  64,  // 80..95
     64,  64,  64,  64,  64,  64, 127, 127, 127,  64,  64,  64,  64,  64,  64,  64,  // 96..111
     64,  64,  64,  64,  64,  64, 127,  64,  64,  64,  64, 127, 127, 127,  64, 127,  // 112..127
};
// clang-format on

}  // namespace

// The braces fill TDrumParams in TDrumParamIndex order, so a reordered enum needs this line
// reordered too. Note 42 gives {64, 105, 84, 31, 0, 0}: pitch coarse, level, panpot, reverb,
// chorus, delay. at() throws std::out_of_range for a note outside 0..127; a negative one converts
// to a huge index and throws as well.
TDrumParams DefaultDrumParams(int note) {
  return {64, TvaLevelByNote.at(note), PanpotByNote.at(note), ReverbSendByNote.at(note), 0, 0};
}

// The defaults are worked out before the pattern is touched, so an index outside 0..60 throws from
// InstrumentNote and leaves the track as it was; -1 can't be used here to empty a track. The
// single setter call publishes one snapshot, which keeps the tick from playing the new note with
// the old note's parameters.
void ChooseInstrument(TDrumPattern& pattern, int track, int index) {
  pattern.SetInstrumentAndParams(track, index, DefaultDrumParams(InstrumentNote(index)));
}

TPatternContent NewPatternContent(bool basicKit) {
  // Default members already describe the empty pattern: instrument -1, velocity "100", tempo
  // "120", kit 0.
  TPatternContent content;
  if (!basicKit) return content;
  // These are MIDI notes, not list indexes; InstrumentOfNote turns them into 1, 3, 7 and 11.
  constexpr std::array<int, 4> BasicKitNotes = {36, 38, 42, 46};
  for (std::size_t t = 0; t < BasicKitNotes.size(); ++t) {
    // Dereferencing needs a note the list has (27..87), since any other gives an empty optional.
    content.Tracks[t].Instrument = *InstrumentOfNote(BasicKitNotes[t]);
    content.Tracks[t].Params = DefaultDrumParams(BasicKitNotes[t]);
  }
  return content;
}

// A track without an instrument has no note, so nothing is stored, published or notified for it.
// Otherwise the instrument stays and listeners hear only of Params.
void ApplyInstrumentDefaults(TDrumPattern& pattern, int track) {
  if (const auto note = pattern.NoteOf(track)) pattern.SetTrackParams(track, DefaultDrumParams(*note));
}

}  // namespace pulsimo
