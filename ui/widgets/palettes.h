// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QColor>
#include <QPalette>

namespace pulsimo {

inline const QColor MoneyGreen(192, 220, 192);

// The application's light palette with every role set explicitly, so that a
// control on the black window does not take the window's colours.
QPalette ControlPalette();
// The same with the given background for lists and edits.
QPalette ControlPalette(const QColor& background);
// For a window: black background.
QPalette BlackWindowPalette();
// For a caption: text in the given colour on whatever lies below.
QPalette CaptionPalette(const QColor& text);

}  // namespace pulsimo
