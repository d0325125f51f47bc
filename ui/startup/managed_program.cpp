// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/startup/managed_program.h"

#include <QApplication>

#include "ui/widgets/handler_guard.h"

namespace pulsimo {

// Ties a session manager's client to the running window. The views given to TManagedSession let it
// show or hide the window, rename the client and close dialogs; in return, closing the window
// reports it hidden. The opening request is handled before the socket notifier exists, so later
// requests are taken only after it.
TManagedProgram::TManagedProgram(TProgram& program, IMessageBoxes& boxes, TNsmClient& client,
                                 TProgramSettings& settings, const TNsmRequest& open,
                                 std::function<void(const std::string&)> renamed)
    : Program_(program) {
  TForm1& window = program.Form1();
  TManagedSession::TViews views{[&window](bool shown) {
                                  if (!shown) {
                                    window.hide();
                                    return;
                                  }
                                  window.show();
                                  window.raise();
                                  window.activateWindow();
                                },
                                std::move(renamed),
                                [] {
                                  // Dialogs can be nested, so each pass closes the one now on top;
                                  // the limit of 8 ends the loop if one refuses to close.
                                  for (int i = 0; i < 8 && QApplication::activeModalWidget(); ++i)
                                    QApplication::activeModalWidget()->close();
                                }};
  Session_ = std::make_unique<TManagedSession>(client, program.Session(), settings, std::move(views));
  Session_->OpenAtStart(open);
  window.HideOnClose([this] { Session_->WindowShown(false); });
  Requests_ = std::make_unique<QSocketNotifier>(client.SocketFd(), QSocketNotifier::Read);
  QObject::connect(Requests_.get(), &QSocketNotifier::activated, &window,
                   [this, &boxes] { RunHandler(boxes, [&] { Session_->Take(); }); });
}

TManagedProgram::~TManagedProgram() {
  Requests_.reset();
  // The window outlives this object, and its close handler captured this.
  Program_.Form1().HideOnClose(nullptr);
}

}  // namespace pulsimo
