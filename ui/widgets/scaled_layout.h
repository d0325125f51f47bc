// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QPointer>
#include <QRect>
#include <QSize>
#include <QWidget>
#include <utility>
#include <vector>

namespace pulsimo {

// Keeps a window's fixed arrangement at any size: every control inside the
// container keeps its place and size in proportion to the container, and the
// font grows and shrinks with them. The arrangement is the one the container's
// controls have when Capture runs, at the design size.
class TScaledLayout : public QObject {
  Q_OBJECT
 public:
  // design: the container's size the controls were placed for; fontPixels:
  // the font's pixel size at that size, which the container takes at once.
  TScaledLayout(QWidget& container, QSize design, double fontPixels);
  // Records where each control of the container is now, as the design.
  void Capture();
  // The factor the arrangement is drawn at now.
  double Scale() const { return Scale_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Apply();
  // Where a control of the design is drawn at the current scale.
  QRect Scaled(const QRect& design) const;

  QWidget& Container_;
  const QSize Design_;
  const double FontPixels_;
  std::vector<std::pair<QPointer<QWidget>, QRect>> Places_;
  double Scale_ = 1.0;
};

}  // namespace pulsimo
