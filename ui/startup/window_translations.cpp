// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/startup/window_translations.h"

#include <QLibraryInfo>

#include "core/translation.h"

namespace pulsimo {

// Loads the program's and Qt's catalogues for the language CatalogueLanguage names, installs each
// one that loads, and removes both on destruction.
TWindowTranslations::TWindowTranslations(QCoreApplication& app, const std::filesystem::path& share) : App_(app) {
  const QString language = QString::fromStdString(CatalogueLanguage());
  if (language.isEmpty()) return;
  const QString own = QString::fromStdString((share / "pulsimo" / "translations").string());
  if (Own_.load("pulsimo_" + language, own)) App_.installTranslator(&Own_);
  // Qt asks the translator installed last first, so this catalogue comes before the program's own.
  if (Qt_.load("qtbase_" + language, QLibraryInfo::path(QLibraryInfo::TranslationsPath))) App_.installTranslator(&Qt_);
}

TWindowTranslations::~TWindowTranslations() {
  // Removing a translator that was not installed does nothing.
  App_.removeTranslator(&Qt_);
  App_.removeTranslator(&Own_);
}

}  // namespace pulsimo
