// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/application.h"

#include <QFontInfo>
#include <QSettings>
#include <QStyle>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <QStyleFactory>

#include "core/translation.h"
#include "ui/message_boxes_qt.h"
#include "ui/pictures.h"

namespace pulsimo {

namespace {
// Set once the application object has its platform: a fatal message before
// that means no display could be reached.
std::atomic<bool> PlatformReady{false};
}  // namespace

TApplication::TApplication(int& argc, char** argv) : QApplication(argc, argv) {
  setApplicationName(ApplicationTitle);
  PlatformReady.store(true);
  setDesktopFileName(QStringLiteral("io.github.pulsimo.Pulsimo"));
  setWindowIcon(ProgramIcon());
  SetUpLook(*this);
}

bool TApplication::notify(QObject* receiver, QEvent* event) {
  try {
    return QApplication::notify(receiver, event);
  } catch (const std::exception& e) {
    if (Boxes_) Boxes_->ShowError(e.what());
    return true;
  }
}

void SilenceQtMessages() {
  // Only a fatal one (no display to open, say) is printed, since the program
  // ends on it and the user must learn why.
  qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& text) {
    if (type != QtFatalMsg) return;
    if (!PlatformReady.load()) {
      // One line and status 1, where Qt would abort with advice that does not apply.
      const char* display = std::getenv("WAYLAND_DISPLAY");
      if (!display || !*display) display = std::getenv("DISPLAY");
      std::fprintf(stderr, "pulsimo: %s\n",
                   Format(_("Cannot connect to the display \"%1\""), {display ? display : ""}).c_str());
      std::_Exit(1);
    }
    std::fprintf(stderr, "pulsimo: %s\n", qPrintable(text));
  });
}

QFont ProgramFont(const QFont& desktop) {
  QFont font = desktop;
  font.setFamilies({QStringLiteral("Liberation Sans"), QStringLiteral("DejaVu Sans"), QStringLiteral("IPAPGothic"), QStringLiteral("IPAGothic")});
  font.setStyleHint(QFont::SansSerif);
  return font;
}

double DesktopFontScale() {
  const double pixels = QFontInfo(QApplication::font()).pixelSize();
  return std::max(1.0, pixels / DesignFontPixels);
}

void KeepQtSettingsBeside(const std::filesystem::path& settingsFile) {
  const QString folder = QString::fromStdString(settingsFile.parent_path().string());
  QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, folder);
  QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, folder);
}

void SetUpLook(QApplication& app) {
  // Controls sit at fixed pixel positions; one style keeps their sizes the same
  // on every desktop. Its own light palette matches the black window's controls.
  if (QStyle* fusion = QStyleFactory::create(QStringLiteral("Fusion"))) app.setStyle(fusion);
  app.setPalette(app.style()->standardPalette());
  app.setFont(ProgramFont(QApplication::font()));
}

}  // namespace pulsimo
