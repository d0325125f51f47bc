// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace pulsimo {

// The program writes nothing to the terminal of its own; the audio libraries
// would write their complaints there. Each call routes one library's messages
// nowhere, for the whole process; calling again does no harm.
void QuietAlsa();        // the ALSA library's error handler
void QuietJack();        // libjack's error and information messages
void QuietFluidSynth();  // FluidSynth's log, and libinstpatch's GLib log beneath it

}  // namespace pulsimo
