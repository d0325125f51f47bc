// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/main_window/form1_controls.h"

#include <QAbstractItemView>
#include <QAction>

namespace pulsimo {

// Answers from the live widgets, with no state of its own: a row is matched by pointer, so a
// control inside a frame is no match.
std::optional<int> TForm1Controls::TrackOfRow(const QWidget* widget) const {
  for (int t = 0; t < TrackCount; ++t)
    if (widget == GroupBox[t]) return t;
  return std::nullopt;
}

std::optional<int> TForm1Controls::ChoosingTrack() const {
  for (int t = 0; t < TrackCount; ++t)
    if (ComboBox[t]->view()->isVisible()) return t;
  // A second pass, so an open list on a later track wins over an earlier track's checked action.
  for (int t = 0; t < TrackCount; ++t)
    if (ChooseByKey[t]->isChecked()) return t;
  return std::nullopt;
}

QRect TForm1Controls::StepColumn(int step) const {
  const auto at = [this](QWidget* button) { return QRect(button->mapTo(Client, QPoint(0, 0)), button->size()); };
  // The first and last rows' buttons are enough: their union covers the rows between.
  return at(SpeedButton[0][step]).united(at(SpeedButton[TrackCount - 1][step]));
}

}  // namespace pulsimo
