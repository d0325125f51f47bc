// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <ostream>

#include "render/render_writer.h"

namespace pulsimo {

// One line per message: the time in milliseconds, a blank, then the bytes as
// two-digit upper-case hex separated by single blanks.
class TTextWriter : public IRenderWriter {
 public:
  explicit TTextWriter(std::ostream& out) : Out(out) {}
  void Send(TMessageTime at, std::span<const std::uint8_t> bytes) override;
  void Finish() override { Out.flush(); }

 private:
  std::ostream& Out;
};

}  // namespace pulsimo
