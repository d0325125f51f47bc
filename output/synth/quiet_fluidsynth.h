// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace pulsimo {

// Routes FluidSynth's log, and libinstpatch's GLib log beneath it, nowhere,
// for the whole process. Calling again does no harm.
void QuietFluidSynth();

}  // namespace pulsimo
