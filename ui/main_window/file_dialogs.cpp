// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/main_window/file_dialogs.h"

#include <QDir>
#include <QFile>

namespace pulsimo {

// Converts file names between Qt's form and the system's, and runs a file dialog for the document:
// StartIn sets the folder beforehand, and ChosenFile stores the folder back only when a file was
// accepted.
std::filesystem::path ToPath(const QString& file) {
  return std::filesystem::path(QFile::encodeName(file).toStdString());
}

QString FromPath(const std::filesystem::path& file) { return QFile::decodeName(file.c_str()); }

void StartIn(QFileDialog& dialog, const TDocument& document) {
  // Only a move reads the folder again.
  const QString folder = FromPath(document.StartFolder());
  if (!folder.isEmpty() && QDir(folder) != dialog.directory()) dialog.setDirectory(folder);
}

void RememberFolder(const QFileDialog& dialog, TDocument& document) {
  document.RememberFolder(ToPath(dialog.directory().absolutePath()));
}

std::filesystem::path ChosenFile(QFileDialog& dialog, TDocument& document) {
  // An accepted dialog without a selection counts as cancelled, and the remembered folder stays as
  // it was.
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
  RememberFolder(dialog, document);
  return ToPath(dialog.selectedFiles().first());
}

}  // namespace pulsimo
