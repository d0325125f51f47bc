// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <array>

#include "core/drum_pattern.h"
#include "core/edit_history.h"
#include "core/message_boxes.h"
#include "ui/widgets/up_down.h"

namespace pulsimo {

// The NRPN dialog: the six drum parameters of one track, shown modally from
// that track's NRPN button. Edits change nothing until OK.
class TForm2 : public QDialog {
  Q_OBJECT
 public:
  // Created hidden over owner (the main window); its creation handler fills
  // the edits from track EditTrack. It reads and changes the pattern through
  // history, as every window does.
  TForm2(QWidget& owner, TEditHistory& history, IMessageBoxes& boxes);

  int EditTrack = 0;  // 0..7, set only by the main window's NRPN buttons

  // The edits from the parameters of track EditTrack.
  void FillEdits();

  void FormShow();
  void Button1Click();  // OK: stores what the edits show
  void Button2Click();  // "Chancel": stores nothing

  std::array<QLabel*, DrumParamCount> Label{};
  std::array<QLineEdit*, DrumParamCount> Edit{};
  std::array<TUpDown*, DrumParamCount> UpDown{};
  QPushButton* Button1 = nullptr;
  QPushButton* Button2 = nullptr;

 protected:
  void showEvent(QShowEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  TEditHistory& History;
  IMessageBoxes& Boxes;
};

}  // namespace pulsimo
