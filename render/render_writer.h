// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "output/recording_output.h"

namespace pulsimo {

// Where a rendered session goes, message by message, in the order sent.
class IRenderWriter {
 public:
  virtual ~IRenderWriter() = default;
  // TimeMs: whole milliseconds since Play, never less than the time before.
  virtual void Message(const TRecordedMessage& message) = 0;
  // After the last message.
  virtual void Finish() = 0;
};

}  // namespace pulsimo
