// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QSocketNotifier>

namespace pulsimo {

// The end of the session: log-off and shutdown send SIGTERM (or SIGHUP when
// the terminal goes), Ctrl+C SIGINT. Each becomes a close of the main window,
// so that the close sequence runs: the clock stops before anything it reads
// goes away, the device is silenced and the choice saved.
//
// Once the session has ended, the program's boxes show nothing: nobody is
// there to answer them, and a box would keep the program from ending.
class TSessionEnd : public QObject {
  Q_OBJECT
 public:
  explicit TSessionEnd(QObject* parent = nullptr);
  ~TSessionEnd() override;

  // Whether a session end has come, on this or any watcher.
  static bool Ending();

 signals:
  void Ended();

 private:
  QSocketNotifier* Notifier_ = nullptr;
};

}  // namespace pulsimo
