// SPDX-License-Identifier: GPL-3.0-or-later
#include "output/jack/quiet_jack.h"

#include <jack/jack.h>

namespace pulsimo {

namespace {
// One empty callback, installed for both kinds of libjack message, discards whatever text arrives.
void NoJackMessage(const char*) {}
}  // namespace

void QuietJack() {
  jack_set_error_function(NoJackMessage);
  jack_set_info_function(NoJackMessage);
}

}  // namespace pulsimo
