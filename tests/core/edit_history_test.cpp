// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/edit_history.h"

#include <stdexcept>

#include <gtest/gtest.h>

namespace pulsimo {
namespace {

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
  history.Undo();
  EXPECT_TRUE(history.Modified());
}

TEST(EditHistory, AnEditThatChangesNothingLeavesNoStepAndAFailingOneKeepsWhatItDid) {
  TDrumPattern pattern;
  TEditHistory history(pattern);
  history.Edit([&](TDrumPattern&) { pattern.SetTempo("120"); });
  history.Edit([](TDrumPattern&) {});
  EXPECT_FALSE(history.CanUndo());

  EXPECT_THROW(history.Edit([&](TDrumPattern&) {
    pattern.SetTrackParam(2, Panpot, 10);
    throw std::runtime_error("the second value is bad");
  }),
               std::runtime_error);
  ASSERT_TRUE(history.CanUndo());
  history.Undo();
  EXPECT_EQ(pattern.GetTrackParam(2, Panpot), 0);
}

TEST(EditHistory, KeepsItsDepth) {
  TDrumPattern pattern;
  TEditHistory history(pattern);
  for (std::size_t i = 0; i < TEditHistory::Depth + 5; ++i)
    history.Edit([&](TDrumPattern&) { pattern.ToggleStep(1, 1); });
  std::size_t undone = 0;
  for (; history.CanUndo(); ++undone) history.Undo();
  EXPECT_EQ(undone, TEditHistory::Depth);
}

}  // namespace
}  // namespace pulsimo
