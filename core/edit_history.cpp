// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/edit_history.h"

namespace pulsimo {

TEditHistory::TEditHistory(TDrumPattern& pattern) : Pattern_(pattern), Saved_(pattern.Content()) {}

void TEditHistory::Edit(const std::function<void(TDrumPattern&)>& edit) {
  TPatternContent before = Pattern_.Content();
  try {
    edit(Pattern_);
  } catch (...) {
    Keep(std::move(before));
    throw;
  }
  Keep(std::move(before));
}

void TEditHistory::Keep(TPatternContent before) {
  if (Pattern_.Content() != before) {
    Undo_.push_back(std::move(before));
    if (Undo_.size() > Depth) Undo_.pop_front();
    Redo_.clear();
  }
  Tell();
}

void TEditHistory::Undo() { Step(Undo_, Redo_); }

void TEditHistory::Redo() { Step(Redo_, Undo_); }

void TEditHistory::Step(std::deque<TPatternContent>& from, std::deque<TPatternContent>& to) {
  if (from.empty()) return;
  to.push_back(Pattern_.Content());
  const TPatternContent content = std::move(from.back());
  from.pop_back();
  Pattern_.SetContent(content);
  Tell();
}

void TEditHistory::MarkSaved() {
  Saved_ = Pattern_.Content();
  Tell();
}

void TEditHistory::Tell() const {
  if (Changed) Changed();
}

}  // namespace pulsimo
