// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/widgets/track_bar.h"

#include <QWheelEvent>

#include <QPainter>
#include <QStyle>
#include <QStyleOptionSlider>

namespace pulsimo {

const QColor TTrackBar::TickColour(200, 200, 200);

TTrackBar::TTrackBar(int min, int max, int position, QWidget* parent) : QSlider(Qt::Horizontal, parent) {
  setRange(min, max);
  setValue(position);
  setSingleStep(1);
  setPageStep(2);
  // The ticks are drawn here, not by the style, which would draw them in the
  // window's text colour and crowd them into the bar.
  setTickPosition(QSlider::NoTicks);
  setFocusPolicy(Qt::StrongFocus);
}

QRect TTrackBar::HandleRect(int value) const {
  QStyleOptionSlider opt;
  initStyleOption(&opt);
  opt.sliderPosition = value;
  opt.sliderValue = value;
  return style()->subControlRect(QStyle::CC_Slider, &opt, QStyle::SC_SliderHandle, this);
}

int TTrackBar::TickX(int value) const {
  const int first = HandleRect(minimum()).center().x();
  const int last = HandleRect(maximum()).center().x();
  if (maximum() == minimum()) return first;
  return first +
         static_cast<int>((static_cast<long long>(last - first) * (value - minimum())) / (maximum() - minimum()));
}

int TTrackBar::TickTop() const { return HandleRect(value()).bottom() + 3; }

void TTrackBar::paintEvent(QPaintEvent* event) {
  QSlider::paintEvent(event);
  QPainter p(this);
  p.setPen(TickColour);
  const int top = TickTop();
  for (int v = minimum(); v <= maximum(); ++v) {
    const int x = TickX(v);
    // The ends carry longer marks, as a track bar does.
    const int length = (v == minimum() || v == maximum()) ? TickLength + 2 : TickLength;
    p.drawLine(x, top, x, top + length - 1);
  }
}

void TTrackBar::wheelEvent(QWheelEvent* event) {
  if (hasFocus())
    QSlider::wheelEvent(event);
  else
    event->ignore();
}

}  // namespace pulsimo
