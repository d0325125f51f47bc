// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "output/midi_output.h"

namespace pulsimo {

// Where a rendered session goes, message by message, in the order sent, each
// at its moment on the virtual clock (Play at its epoch, times never going back).
class IRenderWriter : public IMidiOutput {
 public:
  // After the last message.
  virtual void Finish() = 0;
};

}  // namespace pulsimo
