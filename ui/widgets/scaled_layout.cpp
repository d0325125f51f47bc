// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/widgets/scaled_layout.h"

#include <QEvent>
#include <QLabel>
#include <algorithm>
#include <cmath>

namespace pulsimo {

TScaledLayout::TScaledLayout(QWidget& container, QSize design, double fontPixels)
    : QObject(&container), Container_(container), Design_(design), FontPixels_(fontPixels) {
  // The controls made from now on are measured in the design's font.
  QFont font = Container_.font();
  font.setPixelSize(static_cast<int>(std::lround(FontPixels_)));
  Container_.setFont(font);
  Container_.installEventFilter(this);
}

void TScaledLayout::Capture() {
  Places_.clear();
  for (QWidget* w : Container_.findChildren<QWidget*>())
    if (!w->isWindow()) Places_.emplace_back(w, w->geometry());
}

QRect TScaledLayout::Scaled(const QRect& design) const {
  // Edges, not sizes, are scaled, so neighbours that touch keep touching.
  const auto at = [this](int v) { return static_cast<int>(std::lround(v * Scale_)); };
  return QRect(QPoint(at(design.left()), at(design.top())),
               QPoint(at(design.left() + design.width()) - 1, at(design.top() + design.height()) - 1));
}

bool TScaledLayout::eventFilter(QObject* watched, QEvent* event) {
  if (watched == &Container_ && event->type() == QEvent::Resize) Apply();
  return QObject::eventFilter(watched, event);
}

void TScaledLayout::Apply() {
  const double scale = std::min(static_cast<double>(Container_.width()) / Design_.width(),
                                static_cast<double>(Container_.height()) / Design_.height());
  if (scale <= 0 || std::abs(scale - Scale_) < 1e-9) return;
  Scale_ = scale;
  QFont font = Container_.font();
  font.setPixelSize(std::max(1, static_cast<int>(std::lround(FontPixels_ * Scale_))));
  Container_.setFont(font);
  for (const auto& [widget, design] : Places_) {
    if (!widget) continue;
    QRect place = Scaled(design);
    // A caption's text does not scale exactly with its font's rounded size: it
    // may reach to the right, never be cut.
    if (auto* caption = qobject_cast<QLabel*>(widget.data()))
      place.setWidth(std::max(place.width(), caption->sizeHint().width()));
    widget->setGeometry(place);
  }
}

}  // namespace pulsimo
