// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QWidget>
#include <optional>

#include "app/export_job.h"

namespace pulsimo {

// Asks for the number of bars (1 to the most an export takes, said beside the
// box; anything else is refused in the dialog, never cut to fit) and, for a
// WAV, whether it should loop, for a MIDI file whether the drum setup goes
// in as SysEx. None when cancelled.
std::optional<TExportChoice> AskExportChoice(QWidget* parent, const QString& title, bool wav);

}  // namespace pulsimo
