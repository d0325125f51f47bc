// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QColor>
#include <QIcon>
#include <QPixmap>

namespace pulsimo {

// The four pictures of a toggle button, one per state.
struct TToggleColours {
  QColor Up;
  QColor Disabled;
  QColor Pressed;
  QColor Down;
};

// An empty step is dark grey, a set step red.
TToggleColours StepToggleColours();
// A sounding track is bright green, a muted one dark teal.
TToggleColours MuteToggleColours();

// An 18 x 18 image: a solid block 18 wide and 16 high between a transparent
// top and bottom row.
QPixmap ToggleGlyph(const QColor& colour);

// The NRPN buttons' 64 x 18 orange bar with its yellow and white bevel.
QPixmap NrpnBarPicture();
// The transport buttons' 32 x 21 pictures.
QPixmap StopPicture();
QPixmap PlayPicture();

// The program's icon at the usual sizes: the installed SVG's shapes (a black
// tile, three rows of steps, an orange bar), drawn without an SVG reader.
QIcon ProgramIcon();

}  // namespace pulsimo
