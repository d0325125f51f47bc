// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QLineEdit>
#include <QTimer>
#include <QWidget>

namespace pulsimo {

// Two arrow buttons attached to the edit on their left. Each click, or the
// Up / Down key while the edit has the focus, steps the number the edit shows
// by 1 within Min..Max; at an end it stops, never wraps. The new value is
// reported through Stepped, and only when the edit's text would change; who
// owns the value then writes the edit. Holding the mouse repeats. Takes no focus.
class TUpDown : public QWidget {
  Q_OBJECT
 public:
  TUpDown(int min, int max, int position, QWidget* parent);

  // The edit whose number is stepped; its arrow keys step it from now on.
  void SetAssociate(QLineEdit* edit);
  int Min() const { return Min_; }
  int Max() const { return Max_; }
  int Position() const { return Position_; }

  // Steps by delta (+1 or -1) as a click on the upper or lower arrow does.
  void Step(int delta);

 signals:
  void Stepped(int value);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  // The wheel steps only while the edit has the focus.
  void wheelEvent(QWheelEvent* event) override;

 private:
  void Repeat();

  int Min_;
  int Max_;
  int Position_;
  QLineEdit* Edit_ = nullptr;
  int Held_ = 0;  // +1 upper arrow held, -1 lower, 0 none
  QTimer RepeatTimer_;
};

}  // namespace pulsimo
