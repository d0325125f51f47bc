// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QGroupBox>

namespace pulsimo {

// A frame drawn as an etched grey and white line, so that it shows on the
// black window; its caption, if any, sits in the top line in the frame's text colour.
class TFrameBox : public QGroupBox {
  Q_OBJECT
 public:
  explicit TFrameBox(const QString& caption, QWidget* parent);

 protected:
  void paintEvent(QPaintEvent* event) override;
};

}  // namespace pulsimo
