// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "app/session.h"
#include "ui/main_window/form1_controls.h"

namespace pulsimo {

// What the outputs report while the program runs, shown as it comes: a
// device lost, messages lost or late, a kit the built-in synth lacks (also
// marked in the kit list), a busiest step that outlasts a step on a 5-pin
// cable.
class TStatusWatch {
 public:
  TStatusWatch(TForm1Controls& window, TSession& session);
  ~TStatusWatch();
  TStatusWatch(const TStatusWatch&) = delete;
  TStatusWatch& operator=(const TStatusWatch&) = delete;

  void WatchOutput();

 private:
  void ShowKitLabels();

  TForm1Controls& Window_;
  TSession& Session_;
  // The kit notice shown, and the kit it was for: it goes once another kit is chosen.
  QString KitNotice_;
  int NoticeKit_ = -1;
};

}  // namespace pulsimo
