// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/drum_pattern.h"
#include "midi/standard_midi_file.h"

namespace pulsimo {

// What a song's drum part gives a pattern.
struct TDrumPartImport {
  TPatternContent Content;
  int NotesInPart = 0;         // the distinct notes struck on the drum channel
  int NotesTaken = 0;          // made tracks: the most used, up to eight
  std::vector<int> NotInList;  // struck, but no instrument of the list has them; in order
  int Bar = 1;                 // the bar taken, from 1: the first with a hit of a taken note
  int OffGrid = 0;             // its hits off the 16th grid, moved to the nearest step
  int Program = 0;             // the kit asked for by the last program change before the first hit
  bool KitMissing = false;     // no kit of the list has that program: the standard kit
  int TempoInFile = 120;       // the first tempo, rounded; 120 without one
};

// The drum channel's (10) notes most used as tracks, in note order, each with its
// instrument, the values it had before its first hit (the NRPNs and GS drum
// setup messages, from the GS defaults, a GS Reset putting them back), and
// the loudest velocity of its hits in the bar taken; the kit from its
// program change; the tempo the file's first (1 to 999); the steps of the
// first bar with a hit, in 4/4 from the file's start, each hit on the nearest
// 16th. None when no note of the list is struck on channel 10; why, when
// given, then says so.
std::optional<TDrumPartImport> ImportDrumPart(const TMidiFile& file, std::string* why = nullptr);

// What was taken and what left, for the status bar and standard error.
std::string DrumPartImportText(const TDrumPartImport& import);

}  // namespace pulsimo
