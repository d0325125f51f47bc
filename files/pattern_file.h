// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "core/drum_pattern.h"
#include "core/message_boxes.h"
#include "core/translation.h"

namespace pulsimo {

// The reader's failure text, first line.
inline const char* CannotOpenFileText() { return _("Cannot open the file"); }
// The whole failure text: the first line, then "<file>: <reason>".
std::string CannotOpenFileText(const std::filesystem::path& file, std::string_view reason);

// The pattern as a pattern file holds it: nine lines, each ended by CR LF;
// for an XG module each track line also has the five XG values (fields 26
// to 30), and a tenth line says "xg", which older versions pass over.
// Reads the pattern's fields: call it on the pattern's writer thread.
std::string FormatPattern(const TDrumPattern& pattern, TModuleProfile module);
// For the pattern's own module.
std::string FormatPattern(const TDrumPattern& pattern);

// Writes a new file beside the target, flushes it to disk, renames it over the
// target. Throws std::runtime_error whose what() is the error text, in the
// user's language, naming the file and the system's reason; the old file then stays whole.
// Never changes the pattern.
void SavePattern(const TDrumPattern& pattern, const std::filesystem::path& file);

// Reads and checks the whole file, then applies it through the model's
// operations (the tempo first, so a tempo listener hears of a change). On any
// failure: boxes.ShowMessage(CannotOpenFileText(file, why)), returns false, and the
// pattern is exactly as it was. Leaves the volume alone. Call it on the
// pattern's writer thread.
bool OpenPattern(TDrumPattern& pattern, const std::filesystem::path& file, IMessageBoxes& boxes);

}  // namespace pulsimo
