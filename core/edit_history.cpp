// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/edit_history.h"

namespace pulsimo {

TEditHistory::TEditHistory(TDrumPattern& pattern) : Pattern_(pattern), Saved_(pattern.Content()) {}

void TEditHistory::Edit(const std::function<void()>& edit) {
  TPatternContent before = Pattern_.Content();
  const auto keep = [&] {
    if (Pattern_.Content() == before) return;
    Undo_.push_back(std::move(before));
    if (Undo_.size() > Depth) Undo_.pop_front();
    Redo_.clear();
  };
  try {
    edit();
  } catch (...) {
    keep();
    Tell();
    throw;
  }
  keep();
  Tell();
}

void TEditHistory::Undo() {
  if (Undo_.empty()) return;
  Redo_.push_back(Pattern_.Content());
  TPatternContent back = std::move(Undo_.back());
  Undo_.pop_back();
  Pattern_.SetContent(back);
  Tell();
}

void TEditHistory::Redo() {
  if (Redo_.empty()) return;
  Undo_.push_back(Pattern_.Content());
  TPatternContent again = std::move(Redo_.back());
  Redo_.pop_back();
  Pattern_.SetContent(again);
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
