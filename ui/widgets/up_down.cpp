// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/widgets/up_down.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPolygon>
#include <QToolTip>
#include <QWheelEvent>
#include <algorithm>
#include <optional>

#include "core/whole_number.h"
#include "ui/widgets/bevel.h"

namespace pulsimo {

// Steps or commits a whole number held as text in a line edit. Arrow clicks, the repeat timer, the
// wheel and the edit's keys, caught by eventFilter, lead to Step; Enter and loss of focus lead to
// Commit. Both set Position_ and report a change through Stepped, leaving the receiver to write
// the edit. The edit's modified flag tells typed text from text set by the owner. Without an
// associated edit only the arrows work, stepping Position_ itself.
TUpDown::TUpDown(int min, int max, int position, QWidget* parent)
    : QWidget(parent), Min_(min), Max_(max), Position_(position) {
  setFocusPolicy(Qt::NoFocus);
  RepeatTimer_.setSingleShot(false);
  connect(&RepeatTimer_, &QTimer::timeout, this, &TUpDown::Repeat);
}

void TUpDown::SetAssociate(QLineEdit* edit) {
  if (Edit_) {
    Edit_->removeEventFilter(this);
    // Without this, text changes in the former edit would still run the slots below, which act on
    // the new Edit_.
    disconnect(Edit_, nullptr, this, nullptr);
  }
  Edit_ = edit;
  if (!Edit_) return;
  Edit_->installEventFilter(this);
  Edit_->setReadOnly(false);
  Accepted_ = Edit_->text();
  Unmarked_ = Edit_->palette();
  // Text set by the owner resets the edit's modified mark; typing sets it.
  connect(Edit_, &QLineEdit::textChanged, this, [this](const QString& text) {
    if (!Edit_->isModified()) {
      Accepted_ = text;
      MarkRefused(false);
    }
  });
  connect(Edit_, &QLineEdit::textEdited, this, [this] { MarkRefused(false); });
}

QString TUpDown::RangeText() const { return QString("%1..%2").arg(Min_).arg(Max_); }

void TUpDown::Commit() {
  if (!Edit_ || !Edit_->isModified()) return;
  const std::optional<std::int64_t> typed = ParseWholeNumber(Edit_->text().trimmed().toStdString());
  // The range is checked on the 64-bit number, before the cast to int: with 0..127, 4294967301 is
  // refused, where the cast alone would make it 5.
  if (!typed || *typed < Min_ || *typed > Max_) {
    MarkRefused(true);
    return;
  }
  const int value = static_cast<int>(*typed);
  const QString before = Accepted_;
  // Set before the signal, so a slot that reads Position() gets the new number.
  Position_ = value;
  if (QString::number(value) != before) emit Stepped(value);
  // The owner wrote the edit, or the number was what it showed already.
  if (Edit_->isModified()) {
    Edit_->setText(Accepted_);
    Edit_->setModified(false);
  }
}

void TUpDown::Restore() {
  if (!Edit_) return;
  Edit_->setText(Accepted_);
  Edit_->setModified(false);
  MarkRefused(false);
}

void TUpDown::MarkRefused(bool refused) {
  // Marking twice would save the red palette in Unmarked_ and leave the edit red for good, so a
  // repeated call stops here.
  if (!Edit_ || refused == Refused_) return;
  Refused_ = refused;
  if (refused) {
    Unmarked_ = Edit_->palette();
    QPalette marked = Unmarked_;
    marked.setColor(QPalette::Base, QColor(255, 210, 210));
    marked.setColor(QPalette::Text, QColor(160, 0, 0));
    Edit_->setPalette(marked);
    Edit_->setToolTip(RangeText());
    QToolTip::showText(Edit_->mapToGlobal(QPoint(0, Edit_->height())), RangeText(), Edit_);
  } else {
    Edit_->setPalette(Unmarked_);
    Edit_->setToolTip(QString());
  }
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
  // At an end nothing is reported: with 0..127 and 127 shown, +1 clamps to 127, the text already
  // there. If the owner wrote 200, the step also gives 127, but that differs from the text and is
  // reported.
  if (Edit_ && QString::number(next) == text && !Edit_->isModified()) return;
  if (Edit_ && Edit_->isModified()) {
    // A step takes the typed number as counted, or leaves refused text for the number.
    Edit_->setModified(false);
    // With 5 accepted and 4 typed, a step up gives 5 again: the edit is put back and nothing is
    // emitted.
    if (QString::number(next) == Accepted_) {
      Edit_->setText(Accepted_);
      return;
    }
  }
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
  // The press steps once, the next step follows after 400 ms, then one every 50 ms.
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
  if (watched != Edit_ || !isEnabled()) return QWidget::eventFilter(watched, event);
  switch (event->type()) {
    case QEvent::KeyPress: {
      const auto* key = static_cast<QKeyEvent*>(event);
      switch (key->key()) {
        case Qt::Key_Up:
        case Qt::Key_Down: Step(key->key() == Qt::Key_Up ? +1 : -1); return true;
        case Qt::Key_Return:
        case Qt::Key_Enter: Commit(); return true;
        case Qt::Key_Escape:
          // With nothing typed and nothing refused there is nothing to put back, so Escape goes on
          // to the edit.
          if (!Edit_->isModified() && !Refused_) return false;
          Restore();
          return true;
        default: return false;
      }
    }
    // Returning false lets the edit handle the focus loss itself as well.
    case QEvent::FocusOut: Commit(); return false;
    case QEvent::Wheel: {
      auto* wheel = static_cast<QWheelEvent*>(event);
      if (!Edit_->hasFocus() || wheel->angleDelta().y() == 0) return false;
      Step(wheel->angleDelta().y() > 0 ? 1 : -1);
      return true;
    }
    default: return QWidget::eventFilter(watched, event);
  }
}

void TUpDown::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const int half = height() / 2;
  const QRect upper(0, 0, width(), half);
  // The lower half takes the odd pixel: at height 21 the halves are 10 and 11.
  const QRect lower(0, half, width(), height() - half);
  DrawButtonBevel(p, upper, Held_ > 0);
  DrawButtonBevel(p, lower, Held_ < 0);

  p.setPen(Qt::NoPen);
  p.setBrush(isEnabled() ? QColor(Qt::black) : QColor(160, 160, 164));
  const int cx = width() / 2;
  // The arrows grow with the control beyond its 21-pixel design height.
  const int a = std::max(3, height() * 3 / 21);
  // At height 21 a, b and c are 3, 2 and 1; at 42 they are 6, 4 and 2. The minimums keep the
  // arrows from vanishing on a smaller control.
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

// Handles the wheel over the arrows themselves, which the filter on the edit does not see. An
// ignored event passes on to the parent widget.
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
