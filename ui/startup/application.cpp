// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/startup/application.h"

#include <QSettings>
#include <atomic>
#include <cstdio>
#include <cstdlib>

#include "core/translation.h"
#include "ui/widgets/look.h"
#include "ui/widgets/message_boxes_qt.h"
#include "ui/widgets/pictures.h"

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

void KeepQtSettingsBeside(const std::filesystem::path& settingsFile) {
  const QString folder = QString::fromStdString(settingsFile.parent_path().string());
  QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, folder);
  QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, folder);
}

}  // namespace pulsimo
