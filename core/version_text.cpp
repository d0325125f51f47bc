// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/version_text.h"

#include "core/translation.h"
#include "core/version.h"

namespace pulsimo {

// Joins the caller's program name and ProgramVersion on one line, then the licence as a single
// catalogue entry, whose translation must keep the line breaks.
std::string VersionText(std::string_view program) {
  return std::string(program) + " (Pulsimo) " + ProgramVersion + "\n" +
         _("License GPL-3.0-or-later <https://www.gnu.org/licenses/gpl-3.0.html>.\n"
           "This is free software: you are free to change and redistribute it.\n"
           "There is NO WARRANTY, to the extent permitted by law.\n");
}

}  // namespace pulsimo
