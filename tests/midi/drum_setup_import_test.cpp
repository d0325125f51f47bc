// SPDX-License-Identifier: GPL-3.0-or-later
#include "midi/drum_setup_import.h"

#include <gtest/gtest.h>

#include <vector>

#include "core/drum_lists.h"
#include "midi/drum_setup.h"
#include "midi/gs_drum_params.h"

namespace pulsimo {
namespace {

// Checks that drum setup messages are read back into a pattern's tracks, and that whatever else a
// file holds is counted and left out. The helpers make the way there: a pattern is built from note
// numbers, turned into a playing snapshot, and its setup messages are joined into one run of bytes
// for the import. Tracks beyond the given notes stay without an instrument. The notes must be in
// the instrument list, because the lookup's result is used unchecked.
TPatternContent WithNotes(std::initializer_list<int> notes) {
  TPatternContent content;
  int t = 0;
  for (const int note : notes) content.Tracks[static_cast<std::size_t>(t++)].Instrument = *InstrumentOfNote(note);
  return content;
}

// The setup messages are made from a playing snapshot, not from the content, so the content passes
// through a pattern first.
TPatternSnapshot SnapshotOf(const TPatternContent& content) {
  TDrumPattern pattern;
  pattern.SetContent(content);
  return pattern.PlayingSnapshot();
}

// The messages follow one another with nothing between them, so the import has to find their
// borders itself.
std::vector<std::uint8_t> SetupBytes(const TPatternContent& content) {
  std::vector<std::uint8_t> bytes;
  for (const TDrumSetupMessage& m : DrumSetupMessages(SnapshotOf(content)))
    bytes.insert(bytes.end(), m.begin(), m.end());
  return bytes;
}

TEST(DrumSetupImport, ThePatternsOwnDrumSetupGivesBackEveryValue) {
  // Every parameter at 0, 64 and 127; the pitch's extremes on note 64, whose
  // play note can reach both ends (elsewhere the drum setup's 0..127 clamps it).
  for (const int value : {0, 64, 127}) {
    TPatternContent content = WithNotes({64, 36, 38, 42});
    for (TDrumTrack& track : content.Tracks) {
      if (track.Instrument < 0) continue;
      track.Params.fill(value);
      // The other notes keep 64 on every round, so that their pitch is not clamped and can come
      // back exactly.
      if (InstrumentNote(track.Instrument) != 64) track.Params[PitchCoarse] = 64;
    }
    // The import starts from the same notes with their parameters untouched, so the values
    // compared below can only have come from the bytes.
    const TDrumSetupImport import = ImportDrumSetup(WithNotes({64, 36, 38, 42}), SetupBytes(content));
    EXPECT_EQ(import.Content, content) << "value " << value;
    // Four notes with six parameters each, one message for each value.
    EXPECT_EQ(import.SetupMessages, 24);
    EXPECT_EQ(import.Notes, 4);
    EXPECT_EQ(import.Values, 24);
    EXPECT_TRUE(import.NotesNotOnATrack.empty());
    EXPECT_EQ(import.OtherMessages, 0);
  }
}

TEST(DrumSetupImport, TakesOnlyWellFormedDrumSetupAndCountsTheRest) {
  const TDrumSetupMessage level = DrumSetupMessage(TvaLevel, 38, 90);
  TDrumSetupMessage otherDevice = DrumSetupMessage(Panpot, 38, 20);
  // The checksum covers only the address and the data, so it still holds after the device byte is
  // changed.
  otherDevice[2] = 0x11;  // a module set to device 17: still its drum setup
  TDrumSetupMessage badSum = DrumSetupMessage(ReverbSend, 38, 10);
  // Byte 9 is the checksum; one flipped bit makes the whole message invalid.
  badSum[9] ^= 1;
  TDrumSetupMessage mapTwo = DrumSetupMessage(ChorusSend, 38, 10);
  mapTwo[6] |= 0x10;
  const TDrumSetupMessage notOnATrack = DrumSetupMessage(TvaLevel, 46, 10);
  const TDrumSetupMessage alsoNot = DrumSetupMessage(TvaLevel, 44, 10);

  std::vector<std::uint8_t> bytes;
  const auto add = [&bytes](std::span<const std::uint8_t> m) { bytes.insert(bytes.end(), m.begin(), m.end()); };
  add(level);
  add(otherDevice);
  add(badSum);
  add(mapTwo);
  add(notOnATrack);
  add(alsoNot);
  const std::uint8_t gsReset[] = {0xF0, 0x41, 0x10, 0x42, 0x12, 0x40, 0x00, 0x7F, 0x00, 0x41, 0xF7};
  add(gsReset);
  const std::uint8_t stray[] = {0x90, 0x26, 0x40};  // a note-on where only messages belong
  add(stray);
  // It has a good start but no closing 0xF7, so it counts among the other messages.
  add(std::span(level).first(6));  // cut short by the file's end

  const TPatternContent base = WithNotes({38, 38, 36});  // a note on two tracks
  const TDrumSetupImport import = ImportDrumSetup(base, bytes);
  for (int t : {0, 1}) {
    const TDrumParams& p = import.Content.Tracks[static_cast<std::size_t>(t)].Params;
    EXPECT_EQ(p[TvaLevel], 90);
    EXPECT_EQ(p[Panpot], 20);
    EXPECT_EQ(p[ReverbSend], 0);
    EXPECT_EQ(p[ChorusSend], 0);
  }
  EXPECT_EQ(import.Content.Tracks[2], base.Tracks[2]);
  // The two good messages for note 38 and the two for notes without a track; the latter are drum
  // setup too.
  EXPECT_EQ(import.SetupMessages, 4);
  // Note 38 counts once although two tracks play it, while values are counted per track: 2 values
  // on 2 tracks make 4.
  EXPECT_EQ(import.Notes, 1);
  EXPECT_EQ(import.Values, 4);
  // In ascending order, although 46 came first in the bytes.
  EXPECT_EQ(import.NotesNotOnATrack, (std::vector<int>{44, 46}));
  EXPECT_EQ(import.OtherMessages, 5);  // the bad sum, map 2, GS Reset, the stray bytes, the cut one
  EXPECT_EQ(DrumSetupImportText(import, "setup.syx"),
            "Drum setup read from setup.syx: 1 note, 4 values; not on a track: 44, 46; 5 other messages left out");
}

TEST(DrumSetupImport, AFileWithNoDrumSetupSaysNothingAndChangesNothing) {
  const TPatternContent base = WithNotes({38});
  // No bytes at all, plain text, and start and end bytes with nothing usable between them.
  for (const std::vector<std::uint8_t>& bytes :
       {std::vector<std::uint8_t>{}, std::vector<std::uint8_t>{'1', '2', '0', ',', '0', '\r', '\n'},
        std::vector<std::uint8_t>{0xF0, 0xF0, 0xF7, 0xF7}}) {
    const TDrumSetupImport import = ImportDrumSetup(base, bytes);
    EXPECT_EQ(import.Content, base);
    EXPECT_EQ(import.SetupMessages, 0);
    EXPECT_EQ(DrumSetupImportText(import, "x.syx"), "");
  }
}

TEST(DrumSetupImport, MessagesAreSplitAtEveryStatusByte) {
  const std::uint8_t bytes[] = {0xF0, 0x01, 0xF7, 0x05, 0x06, 0xF0, 0x02, 0xF0, 0x03, 0xF7, 0xF0};
  const auto messages = SystemExclusiveMessages(bytes);
  std::vector<std::size_t> sizes;
  for (const auto& m : messages) sizes.push_back(m.size());
  // The pieces are F0 01 F7, then the loose 05 06, then F0 02, which the next F0 cuts off, then F0
  // 03 F7, and a last F0 alone. Loose bytes stay together as one piece.
  EXPECT_EQ(sizes, (std::vector<std::size_t>{3, 2, 2, 3, 1}));
}

}  // namespace
}  // namespace pulsimo
