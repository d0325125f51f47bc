// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QLineEdit>
#include <QPalette>
#include <QString>
#include <QTimer>
#include <QWidget>

namespace pulsimo {

// Two arrow buttons attached to the edit on their left. Each click, or the
// Up / Down key or a wheel notch while the edit has the focus, steps the
// number the edit shows by 1 within Min..Max; at an end it stops, never
// wraps. A number typed into the edit counts once Enter is pressed or the
// edit is left; Escape puts back what it showed. Text that is no number in
// Min..Max is refused where it stands: kept, marked, with the range shown,
// and nothing reported. A new value is reported through Stepped, and only
// when the edit's text would change; who owns the value then writes the
// edit. Holding the mouse repeats. Takes no focus.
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
  // Counts the number typed into the edit, or refuses it, as Enter does.
  void Commit();
  // Whether the edit holds typed text that was refused.
  bool Refused() const { return Refused_; }
  // The range as the edit shows it when it refuses text ("0..127").
  QString RangeText() const;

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
  void Restore();
  void MarkRefused(bool refused);

  int Min_;
  int Max_;
  int Position_;
  QLineEdit* Edit_ = nullptr;
  int Held_ = 0;  // +1 upper arrow held, -1 lower, 0 none
  QTimer RepeatTimer_;
  QString Accepted_;  // the edit's text as its owner last wrote it
  bool Refused_ = false;
  QPalette Unmarked_;
};

}  // namespace pulsimo
