// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QSlider>

namespace pulsimo {

// A horizontal track bar with a tick mark at every value, drawn below the bar
// in a light colour so that it shows on the black window. Arrow keys step 1,
// page keys 2.
class TTrackBar : public QSlider {
  Q_OBJECT
 public:
  TTrackBar(int min, int max, int position, QWidget* parent);

  // Centre of the tick mark of value v, in the bar's coordinates.
  int TickX(int value) const;
  int TickTop() const;
  static constexpr int TickLength = 4;
  static const QColor TickColour;

 protected:
  void paintEvent(QPaintEvent* event) override;
  // Only with the focus, as every control of the window.
  void wheelEvent(QWheelEvent* event) override;

 private:
  QRect HandleRect(int value) const;
};

}  // namespace pulsimo
