// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>
#include <string>

#include "output/midi_output.h"

namespace pulsimo {

// Where a rendered session goes, message by message, in the order sent, each
// at its moment on the virtual clock (Play at its epoch, times never going back).
class IRenderWriter : public IMidiOutput {
 public:
  // After the last message.
  virtual void Finish() = 0;
  // After Finish: what the user should know of the render (a kit the
  // SoundFonts lack); none for most.
  virtual std::optional<std::string> Notice() const { return std::nullopt; }
};

}  // namespace pulsimo
