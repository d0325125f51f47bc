// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QCoreApplication>
#include <QTranslator>
#include <filesystem>

namespace pulsimo {

// The window's texts and Qt's own (the file dialog's, the command line's) in
// the language gettext chose for the program's other texts, so that one screen
// speaks one language. Installed while this lives; none for English.
class TWindowTranslations {
 public:
  // share: the program's data folder, with pulsimo_<language>.qm in
  // share/pulsimo/translations.
  TWindowTranslations(QCoreApplication& app, const std::filesystem::path& share);
  ~TWindowTranslations();
  TWindowTranslations(const TWindowTranslations&) = delete;
  TWindowTranslations& operator=(const TWindowTranslations&) = delete;

 private:
  QCoreApplication& App_;
  QTranslator Own_;
  QTranslator Qt_;
};

}  // namespace pulsimo
