// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/drum_pattern.h"

#include <gtest/gtest.h>

#include "core/drum_lists.h"

namespace pulsimo {
namespace {

// Counts what the pattern reports, as a window and the transport would see it.
struct Observer {
  // Both callbacks hold this, so an Observer must stay where it is, uncopied, for as long as the
  // pattern may report changes.
  explicit Observer(TDrumPattern& p) {
    p.SetTempoListener([this] { ++tempoChanges; });
    p.Subscribe([this](const TPatternChange& c) { changes.push_back(c); });
  }
  int tempoChanges = 0;
  std::vector<TPatternChange> changes;
};

TEST(DrumPattern, StartsAsTheInitialPattern) {
  TDrumPattern p;
  for (int t = 0; t < TrackCount; ++t) {
    for (int i = 0; i < DrumParamCount; ++i) EXPECT_EQ(p.GetTrackParam(t, i), 0);
    EXPECT_FALSE(p.NoteOf(t));
    EXPECT_EQ(p.Track(t).Velocity, "100");
    EXPECT_FALSE(p.Track(t).Muted);
    for (bool step : p.Track(t).Steps) EXPECT_FALSE(step);
  }
  EXPECT_EQ(p.Tempo(), "120");
  EXPECT_EQ(p.DrumKit(), 0);
  EXPECT_EQ(p.Volume(), 100);
}

TEST(DrumPattern, SetStepTouchesOneStepOnly) {
  TDrumPattern p;
  p.SetStep(0, 4, true);
  p.ToggleStep(3, 9);
  // Goes over every cell, so a write that spills into another step or track fails too.
  for (int t = 0; t < TrackCount; ++t)
    for (int s = 0; s < StepCount; ++s)
      EXPECT_EQ(p.Track(t).Steps[s], (t == 0 && s == 4) || (t == 3 && s == 9)) << t << "/" << s;
  p.ToggleStep(3, 9);
  EXPECT_FALSE(p.Track(3).Steps[9]);
}

TEST(DrumPattern, InstrumentIndexOutsideTheListMeansNone) {
  TDrumPattern p;
  const TDrumParams params{1, 2, 3, 4, 5, 6};
  p.SetInstrumentAndParams(2, 1, params);
  // Index 1 is the entry of note 36 (35 + 1).
  EXPECT_EQ(p.NoteOf(2), 36);
  EXPECT_EQ(p.Track(2).Params, params);
  for (int t = 0; t < TrackCount; ++t) {
    if (t != 2) {
      EXPECT_EQ(p.Track(t).Instrument, -1);
    }
  }

  // InstrumentCount is the first index past the end of the list.
  for (int bad : {InstrumentCount, -5, 1000}) {
    // A valid instrument goes in first; otherwise the -1 left by the round before would let a bad
    // index that is merely ignored pass.
    p.SetInstrument(2, 46);
    p.SetInstrument(2, bad);
    EXPECT_EQ(p.Track(2).Instrument, -1) << bad;
    EXPECT_EQ(p.Track(2).Params, params) << "SetInstrument never touches the parameters";
  }
  p.SetInstrument(2, 46);
  EXPECT_EQ(p.NoteOf(2), 81);
}

TEST(DrumPattern, TrackParamIsOneCellOfTheTable) {
  TDrumPattern p;
  p.SetTrackParam(7, 5, 99);
  EXPECT_EQ(p.GetTrackParam(7, 5), 99);
  for (int t = 0; t < TrackCount; ++t)
    for (int i = 0; i < DrumParamCount; ++i) {
      if (t != 7 || i != 5) {
        EXPECT_EQ(p.GetTrackParam(t, i), 0);
      }
    }
}

TEST(DrumPattern, TempoListenerRunsOnlyOnARealChange) {
  TDrumPattern p;
  Observer o(p);
  // 120 is already the initial tempo, so setting it again is no change.
  p.SetTempo("120");
  EXPECT_EQ(o.tempoChanges, 0);
  p.SetTempo("90");
  p.SetTempo("90");
  EXPECT_EQ(o.tempoChanges, 1);
  EXPECT_EQ(p.Tempo(), "90");
}

TEST(DrumPattern, ClearResetsWhatItShouldAndKeepsTheRest) {
  TDrumPattern p;
  for (int t = 0; t < TrackCount; ++t) {
    // The first parameter is the track's own number, so values mixed up between tracks are noticed
    // after Clear.
    p.SetInstrumentAndParams(t, t, {t, 1, 2, 3, 4, 5});
    p.SetStep(t, t, true);
    p.SetMuted(t, true);
    p.SetVelocity(t, "7");
  }
  p.SetDrumKit(10);
  p.SetVolume(33);
  p.SetTempo("90");

  // Subscribes only after the setup, so that what it counts comes from Clear alone.
  Observer o(p);
  p.Clear();
  EXPECT_EQ(o.tempoChanges, 1);
  // back() on an empty vector is undefined, so the test must stop here if nothing was reported.
  ASSERT_FALSE(o.changes.empty());
  // Only the last report is fixed; Clear may send others before it.
  EXPECT_EQ(o.changes.back().What, TPatternField::All);
  for (int t = 0; t < TrackCount; ++t) {
    EXPECT_EQ(p.Track(t).Instrument, -1);
    EXPECT_EQ(p.Track(t).Velocity, "100");
    EXPECT_FALSE(p.Track(t).Muted);
    for (bool step : p.Track(t).Steps) EXPECT_FALSE(step);
    // The parameters outlive Clear although the instrument they were set with is gone; the volume
    // below is kept as well.
    EXPECT_EQ(p.Track(t).Params, (TDrumParams{t, 1, 2, 3, 4, 5}));
  }
  EXPECT_EQ(p.Tempo(), "120");
  EXPECT_EQ(p.DrumKit(), 0);
  EXPECT_EQ(p.Volume(), 33);

  p.Clear();  // already at 120: no tempo change
  EXPECT_EQ(o.tempoChanges, 1);
}

TEST(DrumPattern, EveryOperationNotifiesItsControl) {
  TDrumPattern p;
  Observer o(p);
  p.ToggleStep(1, 2);
  p.SetMuted(3, true);
  p.SetVelocity(4, "");
  p.SetDrumKit(2);
  p.SetVolume(5);
  // The parameters are all 0 already, yet the call must still be reported, unlike a tempo set to
  // the same text.
  p.SetTrackParams(6, {});
  // One report per call, in call order. Changes that belong to no single track carry -1 as their
  // track.
  const std::vector<std::pair<TPatternField, int>> expected = {
      {TPatternField::Step, 1},     {TPatternField::Muted, 3},   {TPatternField::Velocity, 4},
      {TPatternField::DrumKit, -1}, {TPatternField::Volume, -1}, {TPatternField::Params, 6}};
  // Equal sizes are required before the loop, which indexes both vectors by the same i.
  ASSERT_EQ(o.changes.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(o.changes[i].What, expected[i].first) << i;
    EXPECT_EQ(o.changes[i].Track, expected[i].second) << i;
  }
  EXPECT_EQ(o.changes[0].Step, 2);
}

TEST(DrumPattern, SnapshotReadsTheVelocityAsTheTickUsesIt) {
  TDrumPattern p;
  p.SetInstrument(0, 1);
  p.SetStep(0, 15, true);
  // "0" is a velocity and not the same as none, "$7F" is read as hexadecimal, and 300 comes
  // through the snapshot without being limited to 127.
  const struct {
    const char* text;
    std::optional<std::int32_t> velocity;
  } cases[] = {{"100", 100}, {"0", 0}, {"", std::nullopt}, {"abc", std::nullopt}, {"$7F", 127}, {"300", 300}};
  for (const auto& c : cases) {
    p.SetVelocity(0, c.text);
    const TPatternSnapshot s = p.Snapshot();
    EXPECT_EQ(s.Tracks[0].Velocity, c.velocity) << c.text;
    EXPECT_EQ(s.Tracks[0].Note, 36);
    // Step 15 is the last one; its neighbour 14 must stay off, so a shift by one is caught.
    EXPECT_TRUE(s.Tracks[0].Step(15));
    EXPECT_FALSE(s.Tracks[0].Step(14));
  }
}

}  // namespace
}  // namespace pulsimo
