// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QWidget>

namespace pulsimo {

enum class TUnsavedAnswer { Save, Discard, Cancel };

// The question before a pattern with unsaved changes is replaced or closed:
// Save, Discard or Cancel, Cancel when the box is closed.
TUnsavedAnswer AskAboutUnsavedChanges(QWidget* parent, const QString& patternName);

}  // namespace pulsimo
