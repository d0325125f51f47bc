// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <span>

#include "core/drum_pattern.h"

namespace pulsimo {

// The GS drum-instrument parameters as Roland defines them (GS format; the
// SC-55 and SC-88 owner's manuals, "MIDI Implementation": the NRPN table of
// drum instruments and the system-exclusive address map's drum setup). Every
// part of the program that sends, reads or shows one takes it from here.
struct TGsDrumParam {
  std::uint8_t NrpnMsb;       // NRPN MSB (CC 99); the LSB (CC 98) is the note
  std::uint8_t SetupAddress;  // k of the drum setup address 41 0k nn (drum map 1, note nn)
};

// By TDrumParamIndex: pitch coarse, TVA level, panpot, reverb, chorus and delay send.
inline constexpr std::array<TGsDrumParam, DrumParamCount> GsDrumParams = {{
    {0x18, 0x01},  // NRPN: relative, 64 as it stands; drum setup: the absolute note played
    {0x1A, 0x02},
    {0x1C, 0x04},  // 0 random, 1..127 L63..C..R63
    {0x1D, 0x05},
    {0x1E, 0x06},
    {0x1F, 0x09},
}};

// Every value is a data byte, 0..127.
inline constexpr int GsParamMin = 0;
inline constexpr int GsParamMax = 127;
inline constexpr int GsCentre = 64;  // pitch as it stands, pan in the middle

// The pitch coarse value in semitones from the instrument's own (-64..+63).
constexpr int PitchSemitones(int coarse) { return coarse - GsCentre; }
// A panpot of 0 places each hit at random.
constexpr bool PanIsRandom(int panpot) { return panpot == 0; }
// A panpot's place from the middle: -63 hard left .. +63 hard right.
constexpr int PanFromCentre(int panpot) { return std::clamp(panpot, 1, 127) - GsCentre; }

// The drum setup's play note for a note and its relative pitch coarse, and back.
constexpr int PlayNoteOf(int note, int coarse) { return std::clamp(note + PitchSemitones(coarse), 0, 127); }
constexpr int CoarseOfPlayNote(int note, int playNote) { return std::clamp(playNote - note + GsCentre, 0, 127); }

// The GS kits' exclusive groups (assign groups): a note of a group cuts the
// others of it; 0 for a note in none.
int ExclusiveGroup(int note);

// Roland's exclusive messages: F0 41 <device> 42 12 <address> <data> <sum> F7.
inline constexpr std::uint8_t RolandId = 0x41;
inline constexpr std::uint8_t GsModelId = 0x42;
inline constexpr std::uint8_t DataSetCommand = 0x12;  // DT1
inline constexpr std::uint8_t GsDeviceId = 0x10;      // a module's default
inline constexpr std::uint8_t DrumSetupBlock = 0x41;

// The checksum of a DT1's address and data bytes: what makes their sum, with
// it, a multiple of 128.
std::uint8_t RolandChecksum(std::span<const std::uint8_t> addressAndData);

inline constexpr std::size_t DrumSetupMessageSize = 11;
using TDrumSetupMessage = std::array<std::uint8_t, DrumSetupMessageSize>;

// The DT1 that sets one parameter of a note in drum map 1, value as the
// drum setup takes it (pitch as the play note).
TDrumSetupMessage DrumSetupMessage(int param, int note, int value);

// One drum setup write read from a message of any device ID; none for any
// other message or a wrong checksum.
struct TDrumSetupWrite {
  int Param;  // TDrumParamIndex
  int Note;
  int Value;  // as the drum setup gives it
};
std::optional<TDrumSetupWrite> ReadDrumSetupMessage(std::span<const std::uint8_t> bytes);

// The parameter of an NRPN MSB; none for one that is no drum parameter.
std::optional<int> DrumParamOfNrpn(int msb);

}  // namespace pulsimo
