// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <array>

#include "app/session.h"
#include "core/drum_pattern.h"
#include "core/edit_history.h"
#include "core/message_boxes.h"
#include "ui/widgets/up_down.h"

namespace pulsimo {

// The NRPN dialog: the six drum parameters of one track (for an XG module
// the eleven, in NRPN order), shown modally from that track's NRPN button.
// Each value stepped or typed is heard at once (stopped: one hit of the
// track; playing: its next hits) but stored only by OK; Cancel and the close
// box store nothing.
class TForm2 : public QDialog {
  Q_OBJECT
 public:
  // Created hidden over owner (the main window); its creation handler fills
  // the edits from track EditTrack. It reads and changes the pattern through
  // the session's history, as every window does, and has values tried heard
  // through the session.
  TForm2(QWidget& owner, TSession& session, IMessageBoxes& boxes);

  int EditTrack = 0;  // 0..7, set only by the main window's NRPN buttons

  // The edits from the parameters of track EditTrack.
  void FillEdits();

  void FormShow();
  void Button1Click();  // OK: stores what the edits show
  void Button2Click();  // Cancel: stores nothing
  // The values the edits show, heard as the track's from now on until the dialog closes.
  void TryValues();

  // By TDrumParamIndex, then the five XG values by TXgExtraIndex (shown for XG only).
  static constexpr int RowCount = DrumParamCount + XgExtraCount;
  std::array<QLabel*, RowCount> Label{};
  std::array<QLineEdit*, RowCount> Edit{};
  std::array<TUpDown*, RowCount> UpDown{};
  std::array<QLabel*, RowCount> Meaning{};  // what the value means, where it says more than the number
  // The rows shown: six, or eleven for an XG module.
  int RowsShown() const { return Xg_ ? RowCount : DrumParamCount; }
  QPushButton* Button1 = nullptr;
  QPushButton* Button2 = nullptr;

 protected:
  void showEvent(QShowEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  // Space plays and stops here too, whatever has the focus.
  bool eventFilter(QObject* watched, QEvent* event) override;
  // However the dialog ends, what was tried stops being heard.
  void done(int result) override;

 private:
  TSession& Session;
  TEditHistory& History;
  IMessageBoxes& Boxes;
  void ShowMeanings();
  // Places the rows for the module, at the design's size, and scales them.
  void Arrange(bool xg);
  class TScaledLayout* Layout_ = nullptr;
  bool Xg_ = false;
  bool Arranged_ = false;
};

}  // namespace pulsimo
