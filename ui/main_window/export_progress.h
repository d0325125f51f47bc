// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QWidget>
#include <string>

#include "app/export_job.h"
#include "core/message_boxes.h"

namespace pulsimo {

// Runs an export on a thread of its own, behind a progress dialog whose
// Cancel stops it and leaves no file. The window goes on meanwhile; a failure
// is shown when it ends. Returns whether the file was written; notice gets
// what the user should know of it.
bool RunExportWithProgress(QWidget* parent, const TExportJob& job, IMessageBoxes& boxes, std::string& notice);

}  // namespace pulsimo
