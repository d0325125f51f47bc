// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QApplication>
#include <filesystem>

#include "core/message_boxes.h"

namespace pulsimo {

// The application object: titled "Pulsimo", one look on every desktop, and the
// last line of defence for failures: one that escapes any event is shown by the
// error report and the event loop goes on. Handlers catch their own failures
// first (RunHandler), so that Qt's frames are never unwound.
class TApplication : public QApplication {
 public:
  TApplication(int& argc, char** argv);

  void SetBoxes(IMessageBoxes* boxes) { Boxes_ = boxes; }
  bool notify(QObject* receiver, QEvent* event) override;

 private:
  IMessageBoxes* Boxes_ = nullptr;
};

// The program logs nothing: Qt's own messages go nowhere, but for the fatal
// one that ends it. Call before the application object exists, which already
// talks while it starts.
void SilenceQtMessages();

// Qt keeps its file dialogs' state in user settings of its own; they go into
// the folder of the program's settings file, not into the user's config folder.
void KeepQtSettingsBeside(const std::filesystem::path& settingsFile);

}  // namespace pulsimo
