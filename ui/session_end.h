#pragma once

#include <QObject>
#include <QSocketNotifier>

namespace pulsimo {

// The end of the session: log-off and shutdown send SIGTERM (or SIGHUP when
// the terminal goes), Ctrl+C SIGINT. Each becomes a close of the main window,
// so that the close sequence runs: the clock stops before anything it reads
// goes away, the device is silenced and the choice saved.
class TSessionEnd : public QObject {
  Q_OBJECT
 public:
  explicit TSessionEnd(QObject* parent = nullptr);
  ~TSessionEnd() override;

 signals:
  void Ended();

 private:
  QSocketNotifier* Notifier_ = nullptr;
};

}  // namespace pulsimo
