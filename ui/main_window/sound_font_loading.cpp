// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/main_window/sound_font_loading.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QProgressDialog>
#include <QTimer>
#include <atomic>
#include <exception>
#include <thread>

namespace pulsimo {

namespace {
// Builds the synth on a detached thread while a local event loop keeps the window responsive.
// Thread and caller share one TLoadRun: the thread fills Result and then sets Finished, and the
// caller takes Result after seeing that flag. A timer polls the flag every 20 ms, and Cancel ends
// the loop early.
struct TTexts {
  Q_DECLARE_TR_FUNCTIONS(pulsimo::TSoundFontLoading)
};

// What the loading thread hands over: Finished is set last, with release.
struct TLoadRun {
  TSoundFontLoad Result;
  std::atomic<bool> Finished{false};
};
}  // namespace

TSoundFontLoad LoadSoundFontWithProgress(QWidget* parent, const TSoundFontPaths& fonts) {
  // Held by both sides: after a cancel the thread can still write here, and the last holder frees
  // the run with any synth in it.
  auto run = std::make_shared<TLoadRun>();
  std::thread([run, fonts] {
    try {
      run->Result.Synth = std::make_unique<TGsDrumSynth>(fonts);
    } catch (const std::exception& e) {
      run->Result.Problem = e.what();
    }
    run->Finished.store(true, std::memory_order_release);
  }).detach();  // a cancelled load may go on after the dialog; it owns what it uses

  QProgressDialog progress(TTexts::tr("Loading the SoundFont..."), TTexts::tr("Cancel"), 0, 0, parent);
  progress.setObjectName("SoundFontProgress");
  progress.setWindowTitle(TTexts::tr("SoundFont"));
  progress.setWindowModality(Qt::WindowModal);
  progress.setMinimumDuration(500);
  progress.setAutoClose(false);
  progress.setAutoReset(false);
  QEventLoop loop;
  QTimer poll;
  bool cancelled = false;
  QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
    if (run->Finished.load(std::memory_order_acquire)) loop.quit();
  });
  QObject::connect(&progress, &QProgressDialog::canceled, &loop, [&] {
    cancelled = true;
    loop.quit();
  });
  poll.start(20);
  if (!run->Finished.load(std::memory_order_acquire)) loop.exec();
  progress.hide();
  // Cancel pressed just as the load finishes is ignored, and the finished result is returned.
  if (cancelled && !run->Finished.load(std::memory_order_acquire)) return {nullptr, {}, true};
  return std::move(run->Result);
}

}  // namespace pulsimo
