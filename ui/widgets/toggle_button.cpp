// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/widgets/toggle_button.h"

#include <algorithm>

#include <QPainter>

#include "ui/widgets/bevel.h"

namespace pulsimo {

// Paints a button whose look follows state set from outside. SetDown, SetCrossWhenDown and
// SetDimmed store a flag and request a repaint; paintEvent then asks Picture for one of four
// states and draws bevel, coloured glyph and cross in that order. A click changes none of these
// flags.
TToggleButton::TToggleButton(const TToggleColours& colours, QWidget* parent)
    : QAbstractButton(parent), Colours_(colours) {
  setFocusPolicy(Qt::NoFocus);
  setCheckable(false);
}

void TToggleButton::SetDown(bool down) {
  if (Down_ == down) return;
  Down_ = down;
  update();
}

void TToggleButton::SetCrossWhenDown(bool cross) {
  CrossWhenDown_ = cross;
  update();
}

void TToggleButton::SetDimmed(bool dimmed) {
  if (Dimmed_ == dimmed) return;
  Dimmed_ = dimmed;
  update();
}

TToggleButton::TPicture TToggleButton::Picture() const {
  // The order ranks the states: disabled hides a press, and a press hides Down_. isDown() is the
  // base class's mouse state, separate from Down_.
  if (!isEnabled()) return TPicture::Disabled;
  if (isDown()) return TPicture::Pressed;  // the mouse is held on it
  return Down_ ? TPicture::Down : TPicture::Up;
}

void TToggleButton::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const TPicture picture = Picture();
  const bool sunken = picture == TPicture::Pressed || picture == TPicture::Down;
  DrawButtonBevel(p, rect(), sunken);

  QColor colour;
  switch (picture) {
    case TPicture::Up: colour = Colours_.Up; break;
    case TPicture::Disabled: colour = Colours_.Disabled; break;
    case TPicture::Pressed: colour = Colours_.Pressed; break;
    case TPicture::Down: colour = Colours_.Down; break;
  }
  const QPixmap glyph = ToggleGlyph(colour);
  // A sunken button shows its picture one pixel down and to the right.
  const int shift = sunken ? 1 : 0;
  if (Dimmed_) p.setOpacity(0.35);
  DrawButtonPicture(p, size(), glyph, QSize(5, 4), shift);
  p.setOpacity(1);
  // Tests Down_, not the picture, so a disabled button that is down keeps its cross.
  if (CrossWhenDown_ && Down_) {
    p.setPen(QPen(Qt::black, std::max(1, height() / 11)));
    // At 23 x 22 the margins are 5, so the box runs from x 5 to 17, or 6 to 18 when sunken.
    const QRect box =
        rect().adjusted(width() / 4 + shift, height() / 4 + shift, -width() / 4 + shift, -height() / 4 + shift);
    p.drawLine(box.topLeft(), box.bottomRight());
    p.drawLine(box.topRight(), box.bottomLeft());
  }
  if (hasFocus()) {
    p.setPen(QPen(Qt::white, 1, Qt::DotLine));
    p.drawRect(rect().adjusted(1, 1, -2, -2));
  }
}

}  // namespace pulsimo
