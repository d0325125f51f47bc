// SPDX-License-Identifier: GPL-3.0-or-later
#include "output/alsa/quiet_alsa.h"

#include <alsa/asoundlib.h>

namespace pulsimo {

namespace {
// Installs an error handler that does nothing, so errors inside the ALSA library print nothing.
void NoAlsaMessage(const char*, int, const char*, int, const char*, ...) {}
}  // namespace

void QuietAlsa() { snd_lib_error_set_handler(NoAlsaMessage); }

}  // namespace pulsimo
