// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QFileDialog>
#include <QString>
#include <filesystem>

#include "app/document.h"

namespace pulsimo {

// A file's path as the system names it, from Qt's name, and back.
std::filesystem::path ToPath(const QString& file);
QString FromPath(const std::filesystem::path& file);

// A file dialog starts where the document's files are (its own folder, else
// the last one used), and the folder it ended in is remembered.
void StartIn(QFileDialog& dialog, const TDocument& document);
void RememberFolder(const QFileDialog& dialog, TDocument& document);
// The file chosen in a dialog that was accepted; empty when cancelled.
std::filesystem::path ChosenFile(QFileDialog& dialog, TDocument& document);

}  // namespace pulsimo
