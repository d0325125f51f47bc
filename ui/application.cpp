#include "ui/application.h"

#include <QStyle>
#include <QStyleFactory>

#include "ui/message_boxes_qt.h"

namespace pulsimo {

TApplication::TApplication(int& argc, char** argv) : QApplication(argc, argv) {
  setApplicationName(ApplicationTitle);
  setDesktopFileName(QStringLiteral("io.github.pulsimo.Pulsimo"));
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
  qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
}

QFont ProgramFont() {
  QFont font;
  font.setFamilies({QStringLiteral("Liberation Sans"), QStringLiteral("DejaVu Sans"), QStringLiteral("IPAPGothic"), QStringLiteral("IPAGothic")});
  font.setStyleHint(QFont::SansSerif);
  font.setPixelSize(11);
  return font;
}

void SetUpLook(QApplication& app) {
  // Controls sit at fixed pixel positions; one style keeps their sizes the same
  // on every desktop. Its own light palette matches the black window's controls.
  if (QStyle* fusion = QStyleFactory::create(QStringLiteral("Fusion"))) app.setStyle(fusion);
  app.setPalette(app.style()->standardPalette());
  app.setFont(ProgramFont());
}

}  // namespace pulsimo
