// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QApplication>
#include <QFont>

namespace pulsimo {

// The program's font: a narrow sans font (the metrics of Arial, close to the
// classic dialog font) at the desktop font's size, with a Japanese font
// behind it for the menu, dialogs and messages.
QFont ProgramFont(const QFont& desktop);

// The font's pixel size the windows were designed at: 8 points at 96 dots per inch.
inline constexpr double DesignFontPixels = 11;

// How much larger than the design's 11 pixels the application's font is drawn
// (1 for 8 points at 96 dots per inch and smaller); the windows are drawn at
// that scale.
double DesktopFontScale();

// Style, palette and font the windows are drawn with, on screen and in tests;
// the font takes the desktop's size.
void SetUpLook(QApplication& app);

}  // namespace pulsimo
