// SPDX-License-Identifier: GPL-3.0-or-later
// libFuzzer target: any bytes through the SoundFont check, as a file of that
// size and, so that size limits are reached, as one claiming to be far longer.

#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

#include "output/synth/sound_font_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  for (const std::uint64_t claimed : {std::uint64_t{size}, std::uint64_t{size} << 20}) {
    std::istringstream in(bytes);
    pulsimo::TSoundFontFacts facts;
    const auto problem = pulsimo::SoundFontProblem(in, claimed, &facts);
    // Accepted means within both limits.
    if (!problem && (facts.SampleBytes > claimed || facts.SampleBytes > pulsimo::MaxSoundFontSampleBytes)) std::abort();
  }
  return 0;
}
