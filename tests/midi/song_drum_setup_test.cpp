// SPDX-License-Identifier: GPL-3.0-or-later
#include "midi/song_drum_setup.h"

#include <gtest/gtest.h>

#include "midi/gs_messages.h"

namespace pulsimo {
namespace {

using TKind = TMidiFileEvent::TKind;

TMidiFileEvent Cc(std::uint64_t tick, int control, int value) {
  return {
      tick, TKind::Channel, {ControlChangeCh10, static_cast<std::uint8_t>(control), static_cast<std::uint8_t>(value)}};
}

TEST(SongDrumSetup, OnlyTheDrumNrpnsAndDrumSetupBeforeTheFirstNoteGo) {
  const TDrumSetupMessage old = DrumSetupMessage(TvaLevel, 38, 10);
  TMidiFile song;
  song.Tracks.push_back({
      Cc(0, 101, 0),
      Cc(0, 100, 0),
      Cc(0, 6, 12),  // an RPN: the bend range stays
      Cc(0, NrpnMsbControl, 0x1A),
      Cc(0, NrpnLsbControl, 38),
      Cc(0, 6, 99),  // a drum NRPN: it goes
      Cc(0, NrpnMsbControl, 0x01),
      Cc(0, NrpnLsbControl, 8),
      Cc(0, 6, 64),                                            // vibrato rate, no drum's: it stays
      {10, TKind::SystemExclusive, {old.begin(), old.end()}},  // it goes
      {1920, TKind::Channel, {NoteOnCh10, 38, 100}},
      Cc(1920, NrpnMsbControl, 0x1C),
      Cc(1920, NrpnLsbControl, 38),
      Cc(1920, 6, 1),  // in the song: it stays
  });
  const TDrumSetupMessage setup[] = {DrumSetupMessage(Panpot, 38, 30), DrumSetupMessage(ReverbSend, 38, 5)};
  const auto done = PutDrumSetupIntoSong(song, setup);
  ASSERT_TRUE(done);
  EXPECT_EQ(done->Removed, 4);
  EXPECT_EQ(done->BarsInserted, 0);  // room where the old one stood
  std::vector<TMidiFileEvent> wanted = song.Tracks[0];
  wanted.erase(wanted.begin() + 3, wanted.begin() + 6);
  wanted.erase(wanted.begin() + 6);
  // Where the old setup began (its NRPN), 20 ms apart: 20 ticks at 120 beats a minute, 480 ticks a beat.
  wanted.insert(wanted.begin() + 6, {{0, TKind::SystemExclusive, {setup[0].begin(), setup[0].end()}},
                                     {20, TKind::SystemExclusive, {setup[1].begin(), setup[1].end()}}});
  EXPECT_EQ(done->Song.Tracks[0], wanted);
  EXPECT_EQ(SongDrumSetupText(*done, 2, "song.mid"),
            "Drum setup put into song.mid: 2 messages, in place of 4 of its own");

  // A tempo of zero microseconds a beat changes nothing.
  TMidiFile zeroTempo;
  zeroTempo.Tracks.push_back({{0, TKind::Meta, {0xFF, 0x51, 0, 0, 0}}, {480, TKind::Channel, {NoteOnCh10, 38, 100}}});
  const auto spaced = PutDrumSetupIntoSong(zeroTempo, setup);
  ASSERT_TRUE(spaced);
  EXPECT_EQ(spaced->Song.Tracks[0][2].Tick - spaced->Song.Tracks[0][1].Tick, 20U);

  std::string why;
  TMidiFile silent;
  silent.Tracks.push_back({Cc(0, 7, 100), {5, TKind::Channel, {NoteOnCh10, 38, 0}}});
  EXPECT_FALSE(PutDrumSetupIntoSong(silent, setup, &why));
  EXPECT_EQ(why, "No note in the song");
}

}  // namespace
}  // namespace pulsimo
