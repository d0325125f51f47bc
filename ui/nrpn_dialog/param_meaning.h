// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

namespace pulsimo {

// What a drum parameter's raw value means to the ear, as the dialog shows it
// beside the number: the pitch in semitones from the original ("+12"), the
// pan as L63..C..R63 ("random" for 0), XG's five beyond the six (param
// DrumParamCount and on) as offsets ("+20", "-5"); empty for the levels,
// whose number says it.
QString ParamMeaning(int param, int value);

}  // namespace pulsimo
