#pragma once

#include <string>
#include <string_view>

namespace pulsimo {

// What --version prints: the program's name and version, then its licence.
std::string VersionText(std::string_view program);

}  // namespace pulsimo
