// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace pulsimo {

// Routes libjack's error and information messages nowhere, for the whole
// process. Calling again does no harm.
void QuietJack();

}  // namespace pulsimo
