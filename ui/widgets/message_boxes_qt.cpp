// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/widgets/message_boxes_qt.h"

#include "ui/widgets/session_end.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>

namespace pulsimo {

namespace {

// Both kinds of box are one modal Qt message box, differing in object name, icon and text; the
// caller waits in exec until the user closes it. No box opens once TSessionEnd::Ending() is true.
void Show(const char* objectName, QMessageBox::Icon icon, const std::string& text) {
  if (TSessionEnd::Ending()) return;
  // Over the window the user works in, where there is one.
  QWidget* over = QApplication::activeWindow();
  // A hidden window counts as none, so the box is centred on the screen instead.
  if (over && !over->isVisible()) over = nullptr;
  QMessageBox box(over);
  box.setObjectName(objectName);
  box.setWindowTitle(ApplicationTitle);
  box.setIcon(icon);
  box.setText(QString::fromStdString(text));
  // Otherwise Qt would guess the format, and a text holding tags could be shown as rich text.
  box.setTextFormat(Qt::PlainText);
  QPushButton* ok =
      box.addButton(QCoreApplication::translate("pulsimo::TQtMessageBoxes", "OK"), QMessageBox::AcceptRole);
  box.setDefaultButton(ok);
  // Escape and the title bar's close button count as OK.
  box.setEscapeButton(ok);
  box.setWindowModality(Qt::ApplicationModal);
  // Without a window, centred on the screen.
  box.adjustSize();
  if (const QScreen* screen = QGuiApplication::primaryScreen(); screen && !over) {
    // Relies on adjustSize above, as the box has not been shown and laid out yet.
    QRect frame = box.frameGeometry();
    frame.moveCenter(screen->availableGeometry().center());
    box.move(frame.topLeft());
  }
  box.exec();
}

}  // namespace

void TQtMessageBoxes::ShowMessage(const std::string& text) { Show("Message", QMessageBox::Warning, text); }

void TQtMessageBoxes::ShowError(const std::string& text) {
  Show("ErrorReport", QMessageBox::Critical, ErrorReportText(text));
}

}  // namespace pulsimo
