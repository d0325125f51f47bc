// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QKeySequence>
#include <QObject>

#include "app/session.h"
#include "input/key_event.h"
#include "ui/main_window/form1_controls.h"

namespace pulsimo {

// Where the keys go: Space plays and stops wherever the focus is, 1 to 8
// hear a track (but in an edit that takes digits), Enter on an instrument
// list hears its track, a click on a row's free space hears it, the arrows
// move in the grid; and the keys of a MIDI keyboard are heard, choosing the
// instrument of the track whose list or grid cell has the focus.
class TKeyRouting : public QObject {
 public:
  TKeyRouting(TForm1Controls& window, TSession& session);
  ~TKeyRouting() override;

  // One hit of a track heard at once, stopped or playing; a track without
  // an instrument says so.
  void Audition(int track);
  // A key of a MIDI keyboard, told in the status bar.
  void KeyReceived(const TKeyEvent& key);
  // No key is routed any more (the window closes).
  void Close() { Closed_ = true; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // Whether key is the shortcut of one of the window's menu items that can be chosen now.
  bool IsWindowShortcut(const QKeySequence& key) const;
  void TellWhetherKeysChoose();

  TForm1Controls& Window_;
  TSession& Session_;
  bool Closed_ = false;
};

}  // namespace pulsimo
