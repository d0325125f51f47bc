// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/widgets/up_down.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPolygon>
#include <QWheelEvent>
#include <algorithm>

#include "core/whole_number.h"
#include "ui/widgets/bevel.h"

namespace pulsimo {

TUpDown::TUpDown(int min, int max, int position, QWidget* parent)
    : QWidget(parent), Min_(min), Max_(max), Position_(position) {
  setFocusPolicy(Qt::NoFocus);
  RepeatTimer_.setSingleShot(false);
  connect(&RepeatTimer_, &QTimer::timeout, this, &TUpDown::Repeat);
}

void TUpDown::SetAssociate(QLineEdit* edit) {
  if (Edit_) Edit_->removeEventFilter(this);
  Edit_ = edit;
  if (Edit_) Edit_->installEventFilter(this);
}

void TUpDown::Step(int delta) {
  // Like a buddy up-down, it starts from the number the edit shows, so a value
  // the edit got from elsewhere is stepped from where it stands.
  int current = Position_;
  QString text;
  if (Edit_) {
    text = Edit_->text();
    if (const auto shown = ParseWholeNumber(text.toStdString())) current = *shown;
  }
  current = std::clamp(current, Min_, Max_);
  const int next = std::clamp(current + delta, Min_, Max_);
  Position_ = next;
  if (Edit_ && QString::number(next) == text) return;
  if (!Edit_ && next == current) return;
  emit Stepped(next);
}

void TUpDown::Repeat() {
  // A release that went elsewhere (a box opened meanwhile) ends the repeat too.
  if (Held_ == 0 || !(QGuiApplication::mouseButtons() & Qt::LeftButton)) {
    Held_ = 0;
    RepeatTimer_.stop();
    update();
    return;
  }
  RepeatTimer_.setInterval(50);
  Step(Held_);
}

void TUpDown::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || !isEnabled()) return;
  Held_ = event->position().y() < height() / 2.0 ? +1 : -1;
  update();
  RepeatTimer_.start(400);
  Step(Held_);
}

void TUpDown::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  Held_ = 0;
  RepeatTimer_.stop();
  update();
}

bool TUpDown::eventFilter(QObject* watched, QEvent* event) {
  if (watched == Edit_ && event->type() == QEvent::KeyPress && isEnabled()) {
    const auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_Up || key->key() == Qt::Key_Down) {
      Step(key->key() == Qt::Key_Up ? +1 : -1);
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}

void TUpDown::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const int half = height() / 2;
  const QRect upper(0, 0, width(), half);
  const QRect lower(0, half, width(), height() - half);
  DrawButtonBevel(p, upper, Held_ > 0);
  DrawButtonBevel(p, lower, Held_ < 0);

  p.setPen(Qt::NoPen);
  p.setBrush(isEnabled() ? QColor(Qt::black) : QColor(160, 160, 164));
  const int cx = width() / 2;
  // The arrows grow with the control beyond its 21-pixel design height.
  const int a = std::max(3, height() * 3 / 21);
  const int b = std::max(2, height() * 2 / 21);
  const int c = std::max(1, height() / 21);
  auto arrow = [&](const QRect& r, bool up, int shift) {
    const int cy = r.center().y() + shift;
    if (up)
      p.drawPolygon(
          QPolygon({QPoint(cx - a + shift, cy + b), QPoint(cx + a + shift, cy + b), QPoint(cx + shift, cy - c)}));
    else
      p.drawPolygon(
          QPolygon({QPoint(cx - a + shift, cy - c), QPoint(cx + a + shift, cy - c), QPoint(cx + shift, cy + b)}));
  };
  arrow(upper, true, Held_ > 0 ? 1 : 0);
  arrow(lower, false, Held_ < 0 ? 1 : 0);
}

void TUpDown::wheelEvent(QWheelEvent* event) {
  const int notches = event->angleDelta().y();
  if (!Edit_ || !Edit_->hasFocus() || notches == 0) {
    event->ignore();
    return;
  }
  Step(notches > 0 ? 1 : -1);
  event->accept();
}

}  // namespace pulsimo
