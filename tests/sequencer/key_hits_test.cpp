// SPDX-License-Identifier: GPL-3.0-or-later
#include "sequencer/key_hits.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "core/default_drum_params.h"
#include "midi/gs_messages.h"
#include "sequencer/audition_lane.h"

namespace pulsimo {
namespace {

TEST(KeyHits, APressSoundsAsTheWindowWouldSendItAndItsReleaseFollowsItWherever) {
  TDrumPattern pattern;
  ChooseInstrument(pattern, 4, 7);  // 42 Closed Hi-Hat on track 5
  pattern.SetTrackParam(4, Panpot, 3);
  TKeyHits hits(pattern);
  std::array<TShortMessage, MaxHitMessageCount> out{};
  const auto burst = [](const TKeyAudition& a) {
    const auto m = a.Audition.Burst.Messages();
    return std::vector<TShortMessage>(m.begin(), m.end());
  };
  const auto first = [&](int n) { return std::vector<TShortMessage>(out.begin(), out.begin() + n); };
  const TKeyEvent press{42, 90, true}, release{42, 0, false};

  EXPECT_EQ(hits.Play(press, out), 0) << "inactive: the window plays it";
  EXPECT_EQ(hits.Play(release, out), 0) << "not pressed here: released by the window";

  hits.SetActive(true);
  ASSERT_EQ(hits.Play(press, out), HitMessageCount);
  EXPECT_EQ(first(HitMessageCount), burst(KeyPressAudition(pattern.Snapshot(), 42, 90)));
  // An edit is heard from the next key on.
  pattern.SetTrackParam(4, Panpot, 120);
  ASSERT_EQ(hits.Play(TKeyEvent{42, 30, true}, out), HitMessageCount);
  EXPECT_EQ(first(HitMessageCount), burst(KeyPressAudition(pattern.Snapshot(), 42, 30)));
  // A note on no track: its own defaults, as the window plays it.
  ASSERT_EQ(hits.Play(TKeyEvent{60, 100, true}, out), HitMessageCount);
  EXPECT_EQ(first(HitMessageCount), burst(KeyPressAudition(pattern.Snapshot(), 60, 100)));
  // For an XG module, XG's burst.
  pattern.SetModule(TModuleProfile::Xg);
  ASSERT_EQ(hits.Play(TKeyEvent{60, 100, true}, out), XgHitMessageCount);
  EXPECT_EQ(first(XgHitMessageCount), burst(KeyPressAudition(pattern.Snapshot(), 60, 100)));
  pattern.SetModule(TModuleProfile::Gs);
  // Too little room for a burst: left to the window.
  EXPECT_EQ(hits.Play(TKeyEvent{61, 100, true}, std::span<TShortMessage>(out).first(3)), 0);

  // Gone inactive, what was pressed here is still released here, once.
  hits.SetActive(false);
  ASSERT_EQ(hits.Play(release, out), 1);
  EXPECT_EQ(out[0], NoteOffMessage(42));
  EXPECT_EQ(hits.Play(release, out), 0);
  EXPECT_EQ(hits.Play(TKeyEvent{60, 0, false}, out), 1);
  EXPECT_EQ(hits.Play(TKeyEvent{61, 0, false}, out), 0);
}

}  // namespace
}  // namespace pulsimo
