#include "ui/application.h"

#include <QStyle>
#include <cstdio>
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
  // Only a fatal one (no display to open, say) is printed, since the program
  // ends on it and the user must learn why.
  qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& text) {
    if (type == QtFatalMsg) std::fprintf(stderr, "pulsimo: %s\n", qPrintable(text));
  });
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
