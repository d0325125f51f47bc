// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QAbstractButton>
#include <QKeyEvent>
#include <array>
#include <optional>
#include <utility>

#include "core/drum_pattern.h"

namespace pulsimo {

// The keyboard in the grid of mutes and steps: the arrow keys move between
// cells (left of the first step is the track's mute), Enter toggles the cell,
// and the grid is one Tab stop, the cell last focused.
class TGridFocus {
 public:
  using TRow = std::array<QAbstractButton*, StepCount + 1>;  // the mute, then the steps

  explicit TGridFocus(const std::array<TRow, TrackCount>& cells);
  // Every cell takes the focus by a click; only the first mute by Tab, at first.
  void Init();
  // A key for a cell; true when the grid took it.
  bool Key(QWidget* cell, QKeyEvent* event);
  // A cell got the focus (a click): it becomes the grid's Tab stop.
  void FocusedIn(QWidget* cell);

 private:
  std::optional<std::pair<int, int>> CellOf(const QWidget* widget) const;
  void Focus(int track, int column);

  std::array<TRow, TrackCount> Cells_;
  std::pair<int, int> TabStop_{0, 0};  // track, column (0 the mute)
};

}  // namespace pulsimo
