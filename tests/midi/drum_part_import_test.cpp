// SPDX-License-Identifier: GPL-3.0-or-later
#include "midi/drum_part_import.h"

#include <gtest/gtest.h>

#include "core/default_drum_params.h"
#include "core/drum_lists.h"
#include "midi/gs_drum_params.h"
#include "midi/gs_messages.h"

namespace pulsimo {
namespace {

using TKind = TMidiFileEvent::TKind;
constexpr std::uint64_t Sixteenth = 120;  // at 480 ticks a quarter
constexpr std::uint64_t Bar = 16 * Sixteenth;

TMidiFileEvent Hit(std::uint64_t tick, int note, int velocity = 100, std::uint8_t channel = 9) {
  return {tick,
          TKind::Channel,
          {static_cast<std::uint8_t>(0x90 | channel), static_cast<std::uint8_t>(note),
           static_cast<std::uint8_t>(velocity)}};
}
TMidiFileEvent Control(std::uint64_t tick, int control, int value) {
  return {tick, TKind::Channel, {0xB9, static_cast<std::uint8_t>(control), static_cast<std::uint8_t>(value)}};
}
std::vector<TMidiFileEvent> Nrpn(std::uint64_t tick, int param, int note, int value) {
  return {Control(tick, NrpnMsbControl, GsDrumParams[static_cast<std::size_t>(param)].NrpnMsb),
          Control(tick, NrpnLsbControl, note), Control(tick, DataEntryMsbControl, value)};
}
TMidiFileEvent SysEx(std::uint64_t tick, std::span<const std::uint8_t> bytes) {
  return {tick, TKind::SystemExclusive, {bytes.begin(), bytes.end()}};
}
TMidiFileEvent Tempo(std::uint32_t microseconds) {
  return {0,
          TKind::Meta,
          {0xFF, 0x51, static_cast<std::uint8_t>(microseconds >> 16), static_cast<std::uint8_t>(microseconds >> 8),
           static_cast<std::uint8_t>(microseconds)}};
}

TMidiFile Song(std::vector<TMidiFileEvent> tempoTrack, std::vector<TMidiFileEvent> drums) {
  TMidiFile file;
  file.Format = 1;
  file.Tracks = {std::move(tempoTrack), std::move(drums)};
  // Through the writer and the reader, as a file on disk comes.
  return *ReadMidiFile(WriteMidiFile(file));
}

TEST(DrumPartImport, TakesEachNotesValuesAsTheyStoodAtItsFirstHit) {
  std::vector<TMidiFileEvent> drums;
  const auto add = [&drums](std::vector<TMidiFileEvent> events) {
    drums.insert(drums.end(), events.begin(), events.end());
  };
  add(Nrpn(0, TvaLevel, 38, 30));  // undone by the GS Reset after it
  add({SysEx(10, GsReset)});
  add(Nrpn(20, TvaLevel, 38, 90));
  add({SysEx(20, DrumSetupMessage(Panpot, 38, 10)), SysEx(20, DrumSetupMessage(PitchCoarse, 36, 40))});
  add({{20, TKind::Channel, {ProgramChangeCh10, 25}}});  // Analog
  // Bar 2 holds the first hits: a kick on 1 and 9, a snare a little late on 5, a loud one on 13.
  add({Hit(Bar, 36, 90), Hit(Bar + 4 * Sixteenth + 7, 38, 80), Hit(Bar + 8 * Sixteenth, 36, 70),
       Hit(Bar + 12 * Sixteenth, 38, 127)});
  add(Nrpn(Bar + 13 * Sixteenth, TvaLevel, 38, 5));      // after the snare's first hit: not its value
  add({Hit(Bar + 15 * Sixteenth + 70, 36)});             // nearest the next bar's first step: not this bar's
  add({Hit(2 * Bar, 42, 60), Hit(2 * Bar, 38, 60, 0)});  // a later bar's hi-hat; a note on channel 1
  add({{2 * Bar, TKind::Meta, {0xFF, 0x2F}}});
  const auto import = ImportDrumPart(Song({Tempo(600000)}, drums));
  ASSERT_TRUE(import);

  const TPatternContent& p = import->Content;
  EXPECT_EQ(p.Tempo, "100");
  EXPECT_EQ(p.DrumKit, 5);
  EXPECT_EQ(import->Bar, 2);
  EXPECT_EQ(import->OffGrid, 2);
  const auto track = [&p](int t) { return p.Tracks[static_cast<std::size_t>(t)]; };
  EXPECT_EQ(InstrumentNote(track(0).Instrument), 36);
  EXPECT_EQ(InstrumentNote(track(1).Instrument), 38);
  EXPECT_EQ(InstrumentNote(track(2).Instrument), 42);
  EXPECT_EQ(track(3).Instrument, -1);
  TDrumParams kick = DefaultDrumParams(36), snare = DefaultDrumParams(38);
  kick[PitchCoarse] = CoarseOfPlayNote(36, 40);
  snare[TvaLevel] = 90;
  snare[Panpot] = 10;
  EXPECT_EQ(track(0).Params, kick);
  EXPECT_EQ(track(1).Params, snare);
  EXPECT_EQ(track(2).Params, DefaultDrumParams(42));
  const auto steps = [](std::initializer_list<int> set) {
    std::array<bool, StepCount> s{};
    for (int i : set) s[static_cast<std::size_t>(i)] = true;
    return s;
  };
  EXPECT_EQ(track(0).Steps, steps({0, 8}));
  EXPECT_EQ(track(1).Steps, steps({4, 12}));
  EXPECT_EQ(track(2).Steps, steps({}));
  EXPECT_EQ(track(0).Velocity, "90");
  EXPECT_EQ(track(1).Velocity, "127");
  EXPECT_EQ(track(2).Velocity, "100");  // none in the bar taken
  EXPECT_EQ(DrumPartImportText(*import),
            "3 notes in the drum part; bar 2 taken; 2 off the 16th grid moved to the nearest");
}

TEST(DrumPartImport, TheEightMostUsedNotesOfTheListAreTaken) {
  // Ten notes of the list, note 35 + n struck n + 1 times, and note 20, which the list lacks.
  std::vector<TMidiFileEvent> drums;
  for (int n = 0; n < 10; ++n)
    for (int k = 0; k <= n; ++k) drums.push_back(Hit(static_cast<std::uint64_t>(k) * Sixteenth, 35 + n));
  drums.push_back(Hit(0, 20));
  drums.push_back({0, TKind::Channel, {ProgramChangeCh10, 3}});  // after the first hits: not theirs
  const auto import = ImportDrumPart(Song({Tempo(5000)}, drums));
  ASSERT_TRUE(import);
  for (int t = 0; t < TrackCount; ++t)
    EXPECT_EQ(InstrumentNote(import->Content.Tracks[static_cast<std::size_t>(t)].Instrument), 37 + t);
  EXPECT_EQ(import->Content.DrumKit, 0);
  EXPECT_EQ(import->Content.Tempo, "999");
  EXPECT_EQ(DrumPartImportText(*import),
            "11 notes in the drum part; the 8 most used taken; not in the instrument list: 20; bar 1 taken; "
            "tempo 12000 is out of 1 to 999: 999");
  // A kit program the list lacks plays the standard kit, and says so.
  const auto other = ImportDrumPart(Song({}, {{0, TKind::Channel, {ProgramChangeCh10, 3}}, Hit(0, 36)}));
  ASSERT_TRUE(other);
  EXPECT_EQ(other->Content.Tempo, "120");
  EXPECT_TRUE(other->KitMissing);
  EXPECT_EQ(DrumPartImportText(*other),
            "1 note in the drum part; bar 1 taken; kit program 4 is none of the list: the standard kit");
}

TEST(DrumPartImport, ASongWithNoDrumNoteIsRefused) {
  std::string why;
  EXPECT_FALSE(ImportDrumPart(Song({Tempo(500000)}, {Hit(0, 38, 100, 0), Hit(0, 20), Hit(10, 36, 0)}), &why));
  EXPECT_EQ(why, "No drum note on channel 10");
}

}  // namespace
}  // namespace pulsimo
