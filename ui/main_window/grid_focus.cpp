// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/main_window/grid_focus.h"

#include <algorithm>

namespace pulsimo {

// Makes the grid a single Tab stop: one cell has StrongFocus, the rest ClickFocus. Key and
// FocusedIn look their widget up in Cells_ and pass every move to Focus, which hands the stop
// over. Init has to run first, since Focus updates just the old and the new cell.
TGridFocus::TGridFocus(const std::array<TRow, TrackCount>& cells) : Cells_(cells) {}

void TGridFocus::Init() {
  for (const TRow& row : Cells_)
    for (QAbstractButton* cell : row) cell->setFocusPolicy(Qt::ClickFocus);
  Cells_[TabStop_.first][TabStop_.second]->setFocusPolicy(Qt::StrongFocus);
}

std::optional<std::pair<int, int>> TGridFocus::CellOf(const QWidget* widget) const {
  for (int t = 0; t < TrackCount; ++t)
    for (int c = 0; c <= StepCount; ++c)
      if (Cells_[t][c] == widget) return std::pair(t, c);
  return std::nullopt;
}

bool TGridFocus::Key(QWidget* widget, QKeyEvent* event) {
  const auto at = CellOf(widget);
  if (!at) return false;
  const auto [t, c] = *at;
  switch (event->key()) {
    // Moves are clamped, not wrapped: Left on column 0 stays on the mute, yet the key still counts
    // as taken.
    case Qt::Key_Left: Focus(t, std::max(0, c - 1)); return true;
    case Qt::Key_Right: Focus(t, std::min(StepCount, c + 1)); return true;
    case Qt::Key_Up: Focus(std::max(0, t - 1), c); return true;
    case Qt::Key_Down: Focus(std::min(TrackCount - 1, t + 1), c); return true;
    case Qt::Key_Return:
    case Qt::Key_Enter: Cells_[t][c]->click(); return true;
    default: return false;
  }
}

void TGridFocus::FocusedIn(QWidget* widget) {
  if (const auto at = CellOf(widget); at && *at != TabStop_) Focus(at->first, at->second);
}

void TGridFocus::Focus(int track, int column) {
  Cells_[TabStop_.first][TabStop_.second]->setFocusPolicy(Qt::ClickFocus);
  TabStop_ = {track, column};
  QAbstractButton* cell = Cells_[track][column];
  cell->setFocusPolicy(Qt::StrongFocus);
  // TabStop_ is already the new cell here, so a FocusedIn set off by this call finds nothing to
  // change.
  if (!cell->hasFocus()) cell->setFocus(Qt::OtherFocusReason);
}

}  // namespace pulsimo
