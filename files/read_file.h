// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>

namespace pulsimo {

// The first bytes of a regular file, at most limit + 1 of them, so a caller
// can tell a file longer than limit. None for anything that is no regular
// file (a pipe, a device, a socket, a folder) or cannot be read. Neither the
// open nor a read can wait on a pipe or a device.
std::optional<std::string> ReadRegularFile(const std::filesystem::path& file, std::size_t limit);

}  // namespace pulsimo
