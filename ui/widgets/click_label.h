// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QLabel>

namespace pulsimo {

// A caption that reports a click: press and release of the left button on it.
class TClickLabel : public QLabel {
  Q_OBJECT
 public:
  TClickLabel(const QString& text, QWidget* parent) : QLabel(text, parent) {}

 signals:
  void clicked();

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  bool Pressed_ = false;
};

}  // namespace pulsimo
