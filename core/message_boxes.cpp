// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/message_boxes.h"

namespace pulsimo {

std::string ErrorReportText(std::string_view text) {
  std::string s(text);
  // Any byte of a multi-byte UTF-8 character is above 0x7F, so comparing the
  // last byte orders Japanese text after "." as well.
  if (!s.empty() && static_cast<unsigned char>(s.back()) > '.') s += '.';
  return s;
}

}  // namespace pulsimo
