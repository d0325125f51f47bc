// SPDX-License-Identifier: GPL-3.0-or-later
#include "midi/xg_messages.h"

#include "midi/drum_setup.h"
#include "midi/gs_drum_part.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace pulsimo {
namespace {

// Checks the XG messages at three levels: the bytes of the burst and of the drum setup, the choice
// between GS and XG by a pattern's module, and a drum part that takes the XG messages in and must
// end up with the values they were made from. Bytes flattens a burst for comparison; each word
// holds its status in the lowest byte, so 0x642499 goes out as 99 24 64, and ShortMessageLength
// keeps a program change to two bytes.
std::vector<std::uint8_t> Bytes(const TXgHitBurst& burst) {
  std::vector<std::uint8_t> bytes;
  for (TShortMessage word : burst)
    for (int i = 0; i < ShortMessageLength(word); ++i) bytes.push_back(static_cast<std::uint8_t>(word >> (8 * i)));
  return bytes;
}

// The burst as the wire carries it: bank select 127 (or 126) and 0, the
// program, eleven NRPNs in MSB order with the note as LSB, volume, note-on.
TEST(XgHitBurst, IsTheKitElevenNrpnsInMsbOrderTheVolumeAndTheNote) {
  // Kit is an index into the kit list, not a program number: 2 stands for program 8 of bank 127,
  // and 10 for program 1 of bank 126. Bank and Program are written out so that the list is not
  // checked against itself.
  struct TCase {
    const char* What;
    int Kit;
    TDrumParams Params;
    TXgExtras Extras;
    int Note, Volume, Velocity;
    std::uint8_t Bank, Program;
  } cases[] = {
      {"all as they stand", 0, {64, 100, 64, 40, 0, 0}, XgExtrasAsTheyStand, 38, 100, 90, 127, 0},
      {"Room, each value its own", 2, {60, 127, 1, 127, 5, 33}, {20, 100, 127, 0, 70}, 42, 127, 1, 127, 8},
      {"SFX 2", 10, {0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0}, 0, 0, 127, 126, 1},
      {"a kit the list lacks: the first", 11, {64, 64, 64, 64, 64, 64}, XgExtrasAsTheyStand, 127, 64, 64, 127, 0},
      {"out of range values held to a data byte",
       7,
       {200, -3, 64, 64, 64, 64},
       {128, -1, 64, 64, 64},
       36,
       300,
       100,
       127,
       40},
  };
  for (const TCase& c : cases) {
    // Wanted values are clamped rather than masked: 200 becomes 127 and -3 becomes 0, where
    // keeping the low seven bits would give 72 and 125.
    const auto d = [](int v) { return static_cast<std::uint8_t>(std::clamp(v, 0, 127)); };
    const auto n = static_cast<std::uint8_t>(c.Note);
    std::vector<std::uint8_t> wanted = {0xB9, 0, c.Bank, 0xB9, 32, 0, 0xC9, c.Program};
    // The six shared parameters and the five XG extras interleave here, since the order is by MSB:
    // fine pitch, an extra, stands between coarse pitch and level.
    const std::pair<std::uint8_t, int> nrpns[] = {
        {0x14, c.Extras[FilterCutoff]}, {0x15, c.Extras[FilterResonance]}, {0x16, c.Extras[EgAttack]},
        {0x17, c.Extras[EgDecay]},      {0x18, c.Params[PitchCoarse]},     {0x19, c.Extras[PitchFine]},
        {0x1A, c.Params[TvaLevel]},     {0x1C, c.Params[Panpot]},          {0x1D, c.Params[ReverbSend]},
        {0x1E, c.Params[ChorusSend]},   {0x1F, c.Params[DelaySend]},
    };
    // Three control changes set one value: 99 and 98 select the parameter and the note, and 6 then
    // carries the data for that selection, so their order matters.
    for (const auto& [msb, value] : nrpns) wanted.insert(wanted.end(), {0xB9, 99, msb, 0xB9, 98, n, 0xB9, 6, d(value)});
    wanted.insert(wanted.end(), {0xB9, 7, d(c.Volume), 0x99, n, d(c.Velocity)});
    EXPECT_EQ(Bytes(XgHitBurst(c.Kit, c.Params, c.Extras, c.Volume, c.Note, c.Velocity)), wanted) << c.What;
  }
}

TEST(XgMessages, SystemOnAndTheKitList) {
  EXPECT_EQ(XgSystemOn, (std::array<std::uint8_t, 9>{0xF0, 0x43, 0x10, 0x4C, 0x00, 0x00, 0x7E, 0x00, 0xF7}));
  const std::pair<int, int> kits[] = {{127, 0},  {127, 1},  {127, 8},  {127, 16}, {127, 24}, {127, 25},
                                      {127, 32}, {127, 40}, {127, 48}, {126, 0},  {126, 1}};
  // The loop indexes the table above by kit, so a kit added to the list needs a row there too, or
  // the read runs past its end.
  for (int k = 0; k < XgKitCount; ++k) {
    EXPECT_TRUE(XgKitKnown(k));
    EXPECT_EQ(XgKitOf(k).BankMsb, kits[k].first) << k;
    EXPECT_EQ(XgKitOf(k).Program, kits[k].second) << k;
  }
  EXPECT_FALSE(XgKitKnown(-1));
  EXPECT_FALSE(XgKitKnown(XgKitCount));
}

// Each value in its parameter's message; the decay in both decays.
TEST(XgDrumSetupMessages, CarryEachOfTheElevenValuesAndTheDecayTwice) {
  const TDrumParams params = {61, 102, 3, 44, 55, 66};
  // The extras run cutoff, resonance, attack, decay, fine pitch, so 88 lands at address 01, beside
  // the coarse pitch, and 77 at both 0E and 0F.
  const TXgExtras extras = {11, 22, 33, 77, 88};
  const std::vector<TXgDrumSetupMessage> messages = XgDrumSetupMessages(42, params, extras);
  const std::pair<std::uint8_t, std::uint8_t> wanted[] = {{0x00, 61}, {0x01, 88}, {0x02, 102}, {0x04, 3},
                                                          {0x05, 44}, {0x06, 55}, {0x07, 66},  {0x0B, 11},
                                                          {0x0C, 22}, {0x0D, 33}, {0x0E, 77},  {0x0F, 77}};
  ASSERT_EQ(messages.size(), std::size(wanted));
  for (std::size_t i = 0; i < messages.size(); ++i)
    EXPECT_EQ(messages[i],
              (TXgDrumSetupMessage{0xF0, 0x43, 0x10, 0x4C, 0x30, 42, wanted[i].first, wanted[i].second, 0xF7}))
        << "parameter " << int(wanted[i].first);
  // Out of range arguments are treated in two ways: the note and the value are clamped, 200 to 127
  // and -5 to 0, but the parameter address keeps its low seven bits, 0x85 becoming 0x05.
  EXPECT_EQ(XgDrumSetupMessage(200, 0x85, -5), (TXgDrumSetupMessage{0xF0, 0x43, 0x10, 0x4C, 0x30, 127, 0x05, 0, 0xF7}));
}

}  // namespace
}  // namespace pulsimo

namespace pulsimo {
namespace {

// The drum setup and the kit as the pattern's module takes them: GS's DT1s
// and program change as before; XG's twelve parameter changes for the first
// track of each note, and its bank select with the program change.
TEST(ModuleDrumSetup, FollowsThePatternsModule) {
  // Three tracks hold two different notes, so the sizes below count notes, not tracks: 2 * 6 = 12
  // messages for GS and 2 * 12 = 24 for XG.
  TPatternSnapshot pattern;
  pattern.DrumKit = 9;
  pattern.Tracks[0].Note = 36;
  pattern.Tracks[0].Params = {64, 100, 64, 40, 0, 0};
  pattern.Tracks[0].Xg = {1, 2, 3, 4, 5};
  pattern.Tracks[1].Note = 36;  // the same note again: the first track's values
  pattern.Tracks[1].Params = {1, 1, 1, 1, 1, 1};
  pattern.Tracks[2].Note = 38;
  const std::vector<TSysEx> gs = ModuleDrumSetupMessages(pattern);
  ASSERT_EQ(gs.size(), 12u);
  const std::vector<TDrumSetupMessage> dt1 = DrumSetupMessages(pattern);
  for (std::size_t i = 0; i < dt1.size(); ++i) EXPECT_EQ(gs[i], TSysEx(dt1[i].begin(), dt1[i].end())) << i;
  EXPECT_EQ(ModuleKitMessages(pattern), std::vector<TShortMessage>{ShortMessage(0xC9, 49)}) << "GS's tenth kit";

  pattern.Module = TModuleProfile::Xg;
  const std::vector<TSysEx> xg = ModuleDrumSetupMessages(pattern);
  ASSERT_EQ(xg.size(), 24u);
  const std::vector<TXgDrumSetupMessage> kick = XgDrumSetupMessages(36, pattern.Tracks[0].Params, {1, 2, 3, 4, 5});
  for (std::size_t i = 0; i < kick.size(); ++i) EXPECT_EQ(xg[i], TSysEx(kick[i].begin(), kick[i].end())) << i;
  // Byte 5 is the note. Message 12 is the first after the kick's twelve, so 38 here shows that the
  // second track on note 36 added nothing.
  EXPECT_EQ(xg[12][5], 38);
  EXPECT_EQ(ModuleKitMessages(pattern), (std::vector<TShortMessage>{0x7E00B9, 0x0020B9, 0x00C9})) << "XG's SFX 1";
}

}  // namespace
}  // namespace pulsimo

namespace pulsimo {
namespace {

// A drum part hears an XG module's messages: System On resets it, the drum
// setup and the NRPNs set the six and the five, and SFX 1 plays the SFX kit.
TEST(XgOnAGsDrumPart, SystemOnTheDrumSetupTheNrpnsAndTheSfxBank) {
  // One part is kept through the whole test and the steps build on each other: the values set for
  // note 42 must be in place before System On, or the reset would have nothing to clear.
  TGsDrumPart part;
  const auto take = [&](std::span<const TShortMessage> words) {
    for (TShortMessage w : words) {
      const TShortBytes bytes = BytesOf(w);
      part.Take(bytes.Span());
    }
  };
  // Kit 9 is program 0 of bank 126. Standard is also program 0, so the part can tell the two apart
  // only by the bank select that comes ahead of the program change.
  const TXgHitBurst burst = XgHitBurst(9, {70, 90, 30, 1, 2, 3}, {10, 20, 30, 40, 50}, 100, 38, 100);
  take(burst);
  EXPECT_EQ(part.Program(), GsSfxProgram);
  EXPECT_EQ(part.Params(38), (TDrumParams{70, 90, 30, 1, 2, 3}));
  EXPECT_EQ(part.Xg(38), (TXgExtras{10, 20, 30, 40, 50}));
  // Another note and another route: the same eleven values arrive as exclusive messages instead of
  // NRPNs and must land in the same two sets.
  for (const TXgDrumSetupMessage& m : XgDrumSetupMessages(42, {60, 61, 62, 63, 64, 65}, {1, 2, 3, 4, 5})) part.Take(m);
  EXPECT_EQ(part.Params(42), (TDrumParams{60, 61, 62, 63, 64, 65}));
  EXPECT_EQ(part.Xg(42), (TXgExtras{1, 2, 3, 4, 5}));
  std::array<std::uint8_t, 9> systemOn = XgSystemOn;
  systemOn[2] = 0x13;  // any device
  EXPECT_EQ(part.Take(systemOn).Kind, TDrumPartEvent::Reset);
  EXPECT_EQ(part.Xg(42), XgExtrasAsTheyStand);
  EXPECT_EQ(part.Program(), 0);
  // This burst selects bank 127 again, so program 8 has to be read as a plain drum kit.
  const TXgHitBurst standard = XgHitBurst(2, {64, 64, 64, 64, 64, 64}, XgExtrasAsTheyStand, 100, 38, 100);
  take(standard);
  EXPECT_EQ(part.Program(), 8) << "Room, as on a GS part";
}

}  // namespace
}  // namespace pulsimo
