// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QAbstractButton>

#include "ui/widgets/pictures.h"

namespace pulsimo {

// A speed button that stays down or up. A click only reports itself
// (clicked()); whether the button shows down is the pattern's to say through
// SetDown, so the button never runs ahead of what it shows. Takes no focus.
class TToggleButton : public QAbstractButton {
  Q_OBJECT
 public:
  TToggleButton(const TToggleColours& colours, QWidget* parent);

  void SetDown(bool down);
  bool Down() const { return Down_; }
  // A cross over the picture while down, so the state shows without colour.
  void SetCrossWhenDown(bool cross);
  // Drawn faint: the button's state has no effect now.
  void SetDimmed(bool dimmed);
  bool Dimmed() const { return Dimmed_; }

  QSize sizeHint() const override { return {23, 22}; }

  enum class TPicture { Up, Disabled, Pressed, Down };
  // The picture the button shows now.
  TPicture Picture() const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  TToggleColours Colours_;
  bool Down_ = false;
  bool CrossWhenDown_ = false;
  bool Dimmed_ = false;
};

}  // namespace pulsimo
