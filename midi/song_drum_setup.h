// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>
#include <span>
#include <string>

#include "midi/gs_drum_params.h"
#include "midi/standard_midi_file.h"

namespace pulsimo {

// A song with a drum setup of its own in front of its first note.
struct TSongDrumSetup {
  TMidiFile Song;
  int Removed = 0;       // the song's drum setup messages and NRPN controls before its first note, gone
  int BarsInserted = 0;  // 0 where the new setup took the old one's place
};

// The song with its drum setup (GS drum setup messages, and the drum NRPNs
// on channel 10, before its first note) replaced by setup, the messages
// DrumSetupSpacing apart: where the old one stood when they fit before the
// first note, else in whole bars (of the time signature then) put in front
// of the first note, after everything that came before it (a reset, the
// kit's program change), which stays where it was. Every other event keeps
// its bytes and its time, from the first note on moved by those bars. None
// for a song with no note; why, when given, then says so.
std::optional<TSongDrumSetup> PutDrumSetupIntoSong(const TMidiFile& song, std::span<const TDrumSetupMessage> setup,
                                                   std::string* why = nullptr);

// What was done, for the status bar and standard error.
std::string SongDrumSetupText(const TSongDrumSetup& done, int messages, const std::string& file);

}  // namespace pulsimo
