// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QWidget>

namespace pulsimo {

// The mark of the step being played: a frame around one column of steps across
// all tracks, over the step buttons but taking no mouse input.
class TPlayhead : public QWidget {
  Q_OBJECT
 public:
  explicit TPlayhead(QWidget* parent);
  // The column marked now (0..15), or -1 while hidden.
  int Step() const { return Step_; }
  // Marks column step around the rectangle given; -1 hides the mark. The same
  // mark again changes nothing.
  void Mark(int step, const QRect& column);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  int Step_ = -1;
  QRect Column_;
};

}  // namespace pulsimo
