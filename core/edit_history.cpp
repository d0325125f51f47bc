// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/edit_history.h"

namespace pulsimo {

// Keeps whole copies of a pattern's content to undo and redo edits. Edit copies the content, runs
// the callback and passes the copy to Keep, which stores it in Undo_ if the content changed. Undo
// and Redo share Step, which moves content between the two stacks, and Tell then notifies the
// listeners.
TEditHistory::TEditHistory(TDrumPattern& pattern) : Pattern_(pattern), Saved_(pattern.Content()) {}

void TEditHistory::Edit(const std::function<void(TDrumPattern&)>& edit) { Edit(edit, 0); }

void TEditHistory::Edit(const std::function<void(TDrumPattern&)>& edit, int control) {
  TPatternContent before = Pattern_.Content();
  try {
    edit(Pattern_);
  } catch (...) {
    Keep(std::move(before), 0);
    throw;
  }
  Keep(std::move(before), control);
}

void TEditHistory::Keep(TPatternContent before, int control) {
  const TPatternContent now = Pattern_.Content();
  // An edit without effect leaves Redo_ and the merge state as they were.
  if (now == before) {
    Tell();
    return;
  }
  const auto at = Now();
  // The gap is measured from the latest change, not the first: one control's changes at 0, 900 and
  // 1800 ms make a single step.
  const bool merge = control != 0 && control == LastControl_ && at - LastChange_ < MergeWindow && !Undo_.empty();
  LastControl_ = control;
  LastChange_ = at;
  if (merge) {
    // The step keeps the content from before the gesture; one that ends where
    // it began is no step at all.
    if (Undo_.back() == now) {
      Undo_.pop_back();
      LastControl_ = 0;
    }
  } else {
    Undo_.push_back(std::move(before));
    if (Undo_.size() > Depth) Undo_.pop_front();
  }
  Redo_.clear();
  Tell();
}

void TEditHistory::Undo() {
  LastControl_ = 0;
  Step(Undo_, Redo_);
}

void TEditHistory::Redo() {
  LastControl_ = 0;
  Step(Redo_, Undo_);
}

void TEditHistory::Step(std::deque<TPatternContent>& from, std::deque<TPatternContent>& to) {
  if (from.empty()) return;
  to.push_back(Pattern_.Content());
  const TPatternContent content = std::move(from.back());
  from.pop_back();
  Pattern_.SetContent(content);
  Tell();
}

void TEditHistory::MarkSaved() {
  LastControl_ = 0;
  Saved_ = Pattern_.Content();
  Tell();
}

void TEditHistory::Forget() {
  Undo_.clear();
  Redo_.clear();
  MarkSaved();
}

void TEditHistory::Tell() const {
  if (Changed) Changed();
  if (const bool modified = Modified(); modified != ToldModified_) {
    // Stored before the call, so a callback that leads back here does not report the same turn
    // twice.
    ToldModified_ = modified;
    if (ModifiedTurned) ModifiedTurned(modified);
  }
}

}  // namespace pulsimo
