// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/edit_history.h"

#include <stdexcept>

#include <gtest/gtest.h>

namespace pulsimo {
namespace {

// These tests run edits through a TEditHistory and then read the drum pattern itself, so they
// check restored contents and not only the history's own flags. An edit takes effect inside the
// callable given to Edit; Undo and Redo then move the pattern between whole states, and MarkSaved
// decides which state counts as unmodified. The last test also passes a control number and
// replaces the clock through Now, so merging by time is tested without waiting.
TEST(EditHistory, UndoAndRedoPutBackWholeContentsAndTheMarkFollowsTheContent) {
  TDrumPattern pattern;
  TEditHistory history(pattern);
  int told = 0;
  history.Changed = [&] { ++told; };
  EXPECT_FALSE(history.Modified());

  history.Edit([&](TDrumPattern&) { pattern.ToggleStep(0, 3); });
  history.Edit([&](TDrumPattern&) { pattern.SetTempo("140"); });
  EXPECT_TRUE(history.Modified());
  EXPECT_EQ(told, 2);

  history.Undo();
  EXPECT_EQ(pattern.Tempo(), "120");
  EXPECT_TRUE(pattern.Track(0).Steps[3]);
  history.Undo();
  EXPECT_FALSE(pattern.Track(0).Steps[3]);
  EXPECT_FALSE(history.CanUndo());
  EXPECT_FALSE(history.Modified());  // back where the file was
  history.Undo();                    // nothing left: nothing happens

  history.Redo();
  history.Redo();
  EXPECT_EQ(pattern.Tempo(), "140");
  EXPECT_FALSE(history.CanRedo());

  // A new edit drops what could be redone; saving moves the mark.
  history.Undo();
  history.Edit([&](TDrumPattern&) { pattern.SetDrumKit(3); });
  EXPECT_FALSE(history.CanRedo());
  history.MarkSaved();
  EXPECT_FALSE(history.Modified());
  // The saved state is the one with kit 3, so stepping back from it counts as a modification even
  // though it undoes work.
  history.Undo();
  EXPECT_TRUE(history.Modified());
}

TEST(EditHistory, AnEditThatChangesNothingLeavesNoStepAndAFailingOneKeepsWhatItDid) {
  TDrumPattern pattern;
  TEditHistory history(pattern);
  history.Edit([&](TDrumPattern&) { pattern.SetTempo("120"); });
  // The tempo is already "120" and this callable does nothing, so neither edit alters the content
  // and neither may cost the user an undo.
  history.Edit([](TDrumPattern&) {});
  EXPECT_FALSE(history.CanUndo());

  EXPECT_THROW(history.Edit([&](TDrumPattern&) {
    pattern.SetTrackParam(2, Panpot, 10);
    throw std::runtime_error("the second value is bad");
  }),
               std::runtime_error);
  ASSERT_TRUE(history.CanUndo());
  // The pan of 10 was set before the throw and stays in the pattern, so it needs a step of its own
  // to be undoable.
  history.Undo();
  EXPECT_EQ(pattern.GetTrackParam(2, Panpot), 0);
}

TEST(EditHistory, KeepsItsDepth) {
  TDrumPattern pattern;
  TEditHistory history(pattern);
  // Toggling makes each state differ from the one before, so every edit earns a step; the five
  // beyond Depth must push out older ones.
  for (std::size_t i = 0; i < TEditHistory::Depth + 5; ++i)
    history.Edit([&](TDrumPattern&) { pattern.ToggleStep(1, 1); });
  std::size_t undone = 0;
  for (; history.CanUndo(); ++undone) history.Undo();
  EXPECT_EQ(undone, TEditHistory::Depth);
}

TEST(EditHistory, ChangesOfOneControlWithinASecondAreOneStep) {
  TDrumPattern pattern;
  TEditHistory history(pattern);
  std::chrono::steady_clock::time_point now{};
  history.Now = [&] { return now; };
  const auto velocity = [&](int value) {
    history.Edit([&](TDrumPattern& p) { p.SetVelocity(0, std::to_string(value)); }, 1);
    now += std::chrono::milliseconds(900);  // each the next within the window, the whole much longer
  };
  // Ten edits 900 ms apart span 8.1 s yet form one step, because the window is measured from the
  // latest change, not the first.
  for (int v = 101; v <= 110; ++v) velocity(v);
  history.Edit([&](TDrumPattern& p) { p.SetTempo("90"); }, 2);  // another control: a step of its own
  // This is control 1 again, only 900 ms after 110, but the tempo edit in between keeps it from
  // joining that step.
  velocity(50);
  now += std::chrono::milliseconds(200);  // 1.1 s after the last: the gesture is over
  velocity(60);

  history.Undo();
  EXPECT_EQ(pattern.Track(0).Velocity, "50");
  history.Undo();
  EXPECT_EQ(pattern.Track(0).Velocity, "110");
  history.Undo();
  EXPECT_EQ(pattern.Tempo(), "120");
  EXPECT_EQ(pattern.Track(0).Velocity, "110");
  history.Undo();
  EXPECT_EQ(pattern.Track(0).Velocity, "100");
  EXPECT_FALSE(history.CanUndo());

  // A gesture that ends where it began leaves no step; an undo ends a gesture.
  TDrumPattern other;
  TEditHistory back(other);
  back.Now = [&] { return now; };
  back.Edit([&](TDrumPattern& p) { p.SetVelocity(0, "101"); }, 1);
  back.Edit([&](TDrumPattern& p) { p.SetVelocity(0, "100"); }, 1);
  EXPECT_FALSE(back.CanUndo());
  back.Edit([&](TDrumPattern& p) { p.SetVelocity(0, "101"); }, 1);
  back.Undo();
  // The clock has not moved since the undone edit, so only the undo can keep this one separate.
  back.Edit([&](TDrumPattern& p) { p.SetVelocity(0, "99"); }, 1);
  back.Undo();
  EXPECT_EQ(other.Track(0).Velocity, "100");
  EXPECT_TRUE(back.CanRedo());
}

}  // namespace
}  // namespace pulsimo
