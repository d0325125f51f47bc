// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pulsimo {

// One event of a Standard MIDI File's track, at its tick from the track's start.
struct TMidiFileEvent {
  enum class TKind : std::uint8_t {
    Channel,          // a channel message, its status written out
    SystemExclusive,  // F0 and what follows (normally ending in F7)
    Escape,           // F7 and the bytes it sends as they are
    Meta,             // FF, the type, then the data (its length is the data's)
  };
  std::uint64_t Tick = 0;
  TKind Kind = TKind::Channel;
  std::vector<std::uint8_t> Bytes;
  bool operator==(const TMidiFileEvent&) const = default;
};

// A Standard MIDI File as its events: formats 0 and 1 (and 2, kept as it
// is), ticks per quarter note. Chunks other than tracks are kept as they are.
struct TMidiFile {
  int Format = 0;
  int Division = 480;  // ticks per quarter note
  std::vector<std::vector<TMidiFileEvent>> Tracks;
  std::vector<std::string> OtherChunks;  // whole, with their ids and lengths, after the tracks
};

// The most a MIDI file may hold here: far more than any song.
inline constexpr std::size_t MaxMidiFileBytes = std::size_t{64} << 20;

// Reads a file's bytes. None when it is no Standard MIDI File or does not add
// up (a chunk past the end, a message cut short, a data byte with no status
// before it, an SMPTE division); why, when given, then says which, in the
// user's language. Running status carries on across meta and exclusive
// events, as many writers take it.
std::optional<TMidiFile> ReadMidiFile(std::string_view bytes, std::string* why = nullptr);

// The file's bytes: each channel message with its status, every track ended
// by its end-of-track (one is added where a track has none).
std::string WriteMidiFile(const TMidiFile& file);

}  // namespace pulsimo
