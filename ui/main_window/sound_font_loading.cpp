// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/main_window/sound_font_loading.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QProgressDialog>
#include <QTimer>

namespace pulsimo {

namespace {
// Runs a nested event loop, so the window keeps painting, until a 20 ms poll sees the load
// finished or Cancel ends the loop.
struct TTexts {
  Q_DECLARE_TR_FUNCTIONS(pulsimo::TSoundFontLoading)
};
}  // namespace

bool WaitForSoundFont(QWidget* parent, const TSoundFontLoad& load) {
  if (load.Finished()) return true;
  QProgressDialog progress(TTexts::tr("Loading the SoundFont..."), TTexts::tr("Cancel"), 0, 0, parent);
  progress.setObjectName("SoundFontProgress");
  progress.setWindowTitle(TTexts::tr("SoundFont"));
  progress.setWindowModality(Qt::WindowModal);
  progress.setMinimumDuration(500);
  progress.setAutoClose(false);
  progress.setAutoReset(false);
  QEventLoop loop;
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
    if (load.Finished()) loop.quit();
  });
  QObject::connect(&progress, &QProgressDialog::canceled, &loop, [&] { loop.quit(); });
  poll.start(20);
  if (!load.Finished()) loop.exec();
  progress.hide();
  // Asks the load itself, not what ended the loop: a load that finished just as Cancel was pressed
  // still counts as finished.
  return load.Finished();
}

}  // namespace pulsimo
