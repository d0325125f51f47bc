// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QColor>
#include <QPainter>
#include <QPixmap>
#include <QRect>
#include <QSize>

namespace pulsimo {

// The classic button face: light grey with a two-pixel raised or sunken edge.
inline const QColor ButtonFace(240, 240, 240);

void DrawButtonBevel(QPainter& p, const QRect& r, bool sunken);

// Draws picture centred in a button of the given size, scaled with the button
// when it is drawn larger or smaller than the margins it was made for; shift
// moves it right and down (a sunken button).
void DrawButtonPicture(QPainter& p, const QSize& button, const QPixmap& picture, QSize margins, int shift);

}  // namespace pulsimo
