// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QWidget>

#include "app/sound_font_load.h"

namespace pulsimo {

// Waits for a SoundFont's synth to load without blocking the window: a load
// that takes more than half a second shows a dialog whose Cancel gives up
// waiting (the load ends on its own and is thrown away). True once it has
// finished, false when cancelled.
bool WaitForSoundFont(QWidget* parent, const TSoundFontLoad& load);

}  // namespace pulsimo
