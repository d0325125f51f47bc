// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/default_drum_params.h"

#include <gtest/gtest.h>

#include "core/drum_lists.h"

namespace pulsimo {
namespace {

// Checks the default parameters of drum notes and how they reach a track. The first two tests ask
// DefaultDrumParams by note number. The last two go through a TDrumPattern, where the track's
// instrument index leads to a note and that note to its row of defaults.
TEST(DefaultDrumParams, RowsOfSeveralNotes) {
  const struct {
    int note;
    TDrumParams params;
  } rows[] = {
      {0, {64, 92, 64, 0, 0, 0}},     {17, {64, 127, 64, 60, 0, 0}},   {27, {64, 79, 49, 127, 0, 0}},
      {34, {64, 103, 64, 63, 0, 0}},  {35, {64, 127, 64, 0, 0, 0}},    {38, {64, 99, 64, 127, 0, 0}},
      {42, {64, 105, 84, 31, 0, 0}},  {44, {64, 85, 84, 32, 0, 0}},    {67, {64, 91, 29, 100, 0, 0}},
      {81, {64, 95, 24, 127, 0, 0}},  {82, {64, 120, 94, 63, 0, 0}},   {87, {64, 127, 44, 95, 0, 0}},
      {88, {64, 117, 64, 127, 0, 0}}, {89, {64, 127, 64, 0, 0, 0}},    {95, {64, 127, 64, 64, 0, 0}},
      {104, {64, 98, 64, 127, 0, 0}}, {118, {64, 127, 64, 127, 0, 0}}, {127, {64, 127, 64, 127, 0, 0}},
  };
  for (const auto& row : rows) EXPECT_EQ(DefaultDrumParams(row.note), row.params) << "note " << row.note;
}

TEST(DefaultDrumParams, UniformColumnsAndRange) {
  for (int note = 0; note < 128; ++note) {
    const TDrumParams p = DefaultDrumParams(note);
    EXPECT_EQ(p[PitchCoarse], 64);
    EXPECT_EQ(p[ChorusSend], 0);
    EXPECT_EQ(p[DelaySend], 0);
    for (int v : p) EXPECT_TRUE(v >= 0 && v <= 127) << note;
  }
}

TEST(ChooseInstrument, LoadsTheNotesDefaultsAndDiscardsEdits) {
  TDrumPattern p;
  // None of these values equals the default expected in its place, so a parameter left unloaded
  // shows up.
  p.SetTrackParams(0, {1, 2, 3, 4, 5, 6});
  p.SetTrackParams(1, {9, 9, 9, 9, 9, 9});
  p.SetStep(0, 3, true);
  p.SetVelocity(0, "55");
  // Index 7 stands for note 42 (35 + 7), so the row of note 42 is expected below.
  ChooseInstrument(p, 0, 7);  // "42 Closed Hi-Hat"
  EXPECT_EQ(p.Track(0).Instrument, 7);
  EXPECT_EQ(p.Track(0).Params, (TDrumParams{64, 105, 84, 31, 0, 0}));
  EXPECT_TRUE(p.Track(0).Steps[3]);
  EXPECT_EQ(p.Track(0).Velocity, "55");

  p.SetTrackParam(0, TvaLevel, 1);
  ChooseInstrument(p, 0, 7);  // the same instrument again puts the defaults back
  EXPECT_EQ(p.Track(0).Params[TvaLevel], 105);

  ChooseInstrument(p, 1, 7);  // two tracks may hold one instrument
  // The default panpot of note 42 is 84; a 3 that survives shows that choosing for track 0 leaves
  // track 1 alone.
  p.SetTrackParam(1, Panpot, 3);
  ChooseInstrument(p, 0, 0);
  EXPECT_EQ(p.Track(0).Params, (TDrumParams{64, 127, 64, 0, 0, 0}));
  EXPECT_EQ(p.Track(1).Params[Panpot], 3);
}

TEST(ApplyInstrumentDefaults, UsesTheTracksOwnNote) {
  TDrumPattern p;
  // Index 3 is note 38. SetInstrument loads no parameters, so the defaults can come only from
  // ApplyInstrumentDefaults.
  p.SetInstrument(4, 3);
  p.SetTrackParams(4, {1, 1, 1, 1, 1, 1});
  ApplyInstrumentDefaults(p, 4);
  EXPECT_EQ(p.Track(4).Params, (TDrumParams{64, 99, 64, 127, 0, 0}));
}

}  // namespace
}  // namespace pulsimo
