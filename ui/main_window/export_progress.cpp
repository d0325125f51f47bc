// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/main_window/export_progress.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QProgressDialog>
#include <QTimer>
#include <atomic>
#include <memory>
#include <string>
#include <thread>

namespace pulsimo {

namespace {
struct TTexts {
  Q_DECLARE_TR_FUNCTIONS(pulsimo::TExportProgress)
};

// What the rendering thread and the window share. Done, Stop and Finished are
// the only fields both touch while it runs; Failure and Written are written by
// the thread before Finished and read after it.
struct TExportRun {
  std::atomic<std::int64_t> Done{0};
  std::atomic<bool> Stop{false};
  std::atomic<bool> Finished{false};
  bool Written = false;
  std::string Failure;
  std::string Notice;
};
}  // namespace

bool RunExportWithProgress(QWidget* parent, const TExportJob& job, IMessageBoxes& boxes, std::string& notice) {
  // The job renders a copy of its own, so its thread reads nothing the window or the clock does.
  auto run = std::make_shared<TExportRun>();
  const std::int64_t ticks = job.Steps();
  std::thread worker([job, run] {
    try {
      run->Written = job.Run(
          [&](std::int64_t done, std::int64_t) {
            run->Done.store(done, std::memory_order_relaxed);
            return !run->Stop.load(std::memory_order_relaxed);
          },
          &run->Notice);
    } catch (const std::exception& e) {
      run->Failure = e.what();
    }
    run->Finished.store(true, std::memory_order_release);
  });

  QProgressDialog progress(TTexts::tr("Rendering the WAV file..."), TTexts::tr("Cancel"), 0, static_cast<int>(ticks),
                           parent);
  progress.setObjectName("ExportProgress");
  progress.setWindowTitle(TTexts::tr("Export WAV"));
  progress.setWindowModality(Qt::WindowModal);
  progress.setMinimumDuration(0);
  progress.setAutoClose(false);
  progress.setAutoReset(false);
  QEventLoop loop;
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
    progress.setValue(static_cast<int>(run->Done.load(std::memory_order_relaxed)));
    if (progress.wasCanceled()) run->Stop.store(true, std::memory_order_relaxed);
    if (run->Finished.load(std::memory_order_acquire)) loop.quit();
  });
  QObject::connect(&progress, &QProgressDialog::canceled, &loop,
                   [&] { run->Stop.store(true, std::memory_order_relaxed); });
  poll.start(50);
  progress.show();
  loop.exec();
  worker.join();
  progress.hide();
  if (!run->Failure.empty()) boxes.ShowMessage(run->Failure);
  notice = run->Notice;
  return run->Written;
}

}  // namespace pulsimo
