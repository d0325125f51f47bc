// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QComboBox>
#include <functional>

namespace pulsimo {

// A drop-down list that can bring its entries up to date just before it opens.
class TDropDownList : public QComboBox {
  Q_OBJECT
 public:
  explicit TDropDownList(QWidget* parent = nullptr) : QComboBox(parent) {}

  // Runs each time the list is about to open.
  std::function<void()> BeforePopup;

  void showPopup() override;

 protected:
  // The wheel changes the entry only while the list has the focus; else it
  // scrolls whatever holds the list.
  void wheelEvent(QWheelEvent* event) override;
};

}  // namespace pulsimo
