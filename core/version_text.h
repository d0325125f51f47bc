// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <string_view>

namespace pulsimo {

// What --version prints: the program's name and version, then its licence.
std::string VersionText(std::string_view program);

}  // namespace pulsimo
