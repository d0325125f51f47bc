// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QApplication>
#include <QFont>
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

// The program's font: a narrow sans font (the metrics of Arial, close to the
// classic dialog font) at the desktop font's size, with a Japanese font
// behind it for the menu, dialogs and messages.
QFont ProgramFont(const QFont& desktop);

// The font's pixel size the windows were designed at: 8 points at 96 dots per inch.
inline constexpr double DesignFontPixels = 11;

// How much larger than the design's 11 pixels the application's font is drawn
// (1 for 8 points at 96 dots per inch and smaller); the windows are drawn at
// that scale.
double DesktopFontScale();

// The program logs nothing: Qt's own messages go nowhere, but for the fatal
// one that ends it. Call before the application object exists, which already
// talks while it starts.
void SilenceQtMessages();

// Qt keeps its file dialogs' state in user settings of its own; they go into
// the folder of the program's settings file, not into the user's config folder.
void KeepQtSettingsBeside(const std::filesystem::path& settingsFile);

// Style, palette and font the windows are drawn with, on screen and in tests;
// the font takes the desktop's size.
void SetUpLook(QApplication& app);

}  // namespace pulsimo
