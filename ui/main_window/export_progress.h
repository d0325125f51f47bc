// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QWidget>
#include <cstdint>
#include <filesystem>
#include <optional>

#include "core/drum_pattern.h"
#include "core/message_boxes.h"
#include "output/synth/sound_fonts.h"
#include "render/pattern_export.h"

namespace pulsimo {

// Renders ticks steps of the pattern as it is now into a WAV file, on a thread
// of its own, behind a progress dialog whose Cancel stops it and leaves no
// file. The window goes on meanwhile; a failure is shown when it ends.
// Returns whether the file was written.
bool RunExportWithProgress(QWidget* parent, const TDrumPattern& pattern, std::int64_t ticks,
                           const std::filesystem::path& file, const std::optional<TSoundFontPaths>& fonts,
                           const TExportOptions& options, IMessageBoxes& boxes);

}  // namespace pulsimo
