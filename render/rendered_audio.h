// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <vector>

namespace pulsimo {

// Stereo audio in memory, one float a sample, full scale at ±1.
struct TRenderedAudio {
  int SampleRate = 0;
  std::vector<float> Left, Right;
};

}  // namespace pulsimo
