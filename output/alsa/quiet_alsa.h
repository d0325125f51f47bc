// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace pulsimo {

// Routes the ALSA library's complaints nowhere, for the whole process: the
// program writes nothing to the terminal of its own. Calling again does no harm.
void QuietAlsa();

}  // namespace pulsimo
