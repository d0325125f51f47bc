// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

namespace pulsimo {

// An instrument list entry as the window shows it: in English as General MIDI
// spells the note's name ("40 Electric Snare"), in Japanese as the program
// has always shown it.
QString InstrumentName(int index);

}  // namespace pulsimo
