// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>

#include "core/translation.h"

namespace pulsimo {

// The first bytes of a regular file, at most limit + 1 of them, so a caller
// can tell a file longer than limit. None for anything that is no regular
// file (a pipe, a device, a socket, a folder) or cannot be read. Neither the
// open nor a read can wait on a pipe or a device.
// why, when given, gets the reason of a failure in the user's language: the
// system's, or NotARegularFileText().
std::optional<std::string> ReadRegularFile(const std::filesystem::path& file, std::size_t limit,
                                           std::string* why = nullptr);

// The reason for a pipe, a device or a socket.
inline const char* NotARegularFileText() { return _("Not a regular file"); }

}  // namespace pulsimo
