// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QColor>
#include <QPainter>
#include <QRect>

namespace pulsimo {

// The classic button face: light grey with a two-pixel raised or sunken edge.
inline const QColor ButtonFace(240, 240, 240);

void DrawButtonBevel(QPainter& p, const QRect& r, bool sunken);

}  // namespace pulsimo
