// SPDX-License-Identifier: GPL-3.0-or-later
#include "output/alsa/alsa_port_name.h"

namespace pulsimo {

namespace {

// Digits ending at end (exclusive), at least one; returns where they begin, or npos.
std::size_t DigitsBefore(std::string_view s, std::size_t end) {
  std::size_t i = end;
  while (i > 0 && s[i - 1] >= '0' && s[i - 1] <= '9') --i;
  return i == end ? std::string_view::npos : i;
}

}  // namespace

std::string StableAlsaPortName(std::string_view name) {
  // Expect " C:P" at the very end.
  const std::size_t port = DigitsBefore(name, name.size());
  if (port == std::string_view::npos || port == 0 || name[port - 1] != ':') return std::string(name);
  const std::size_t client = DigitsBefore(name, port - 1);
  if (client == std::string_view::npos || client == 0 || name[client - 1] != ' ') return std::string(name);
  return std::string(name.substr(0, client - 1));
}

}  // namespace pulsimo
