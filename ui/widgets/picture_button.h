// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QPixmap>
#include <QPushButton>

namespace pulsimo {

// A push button that shows one picture and no caption; greyed when disabled.
class TPictureButton : public QPushButton {
  Q_OBJECT
 public:
  TPictureButton(const QPixmap& picture, QWidget* parent);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QPixmap Picture_;
  QPixmap Greyed_;
};

}  // namespace pulsimo
