// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <bitset>
#include <cstdint>
#include <filesystem>
#include <istream>
#include <optional>
#include <string>

namespace pulsimo {

// The most sample memory a SoundFont may ask for.
inline constexpr std::uint64_t MaxSoundFontSampleBytes = std::uint64_t{1} << 30;

// What a SoundFont file holds before FluidSynth is let near it: its RIFF
// structure (a "sfbk" form with the sample data and the preset data), and the
// memory its samples would need once loaded. Reads only the chunk headers and
// the sample headers, a record at a time, whatever the file's size.
struct TSoundFontFacts {
  std::uint64_t SampleBytes = 0;  // what the samples would take in memory
  std::uint64_t FileBytes = 0;    // the file's apparent size
  std::bitset<128> DrumKits;      // the programs of the drum bank's (128's) presets
};

// Why the file cannot be used as a SoundFont, in the user's language; none
// when it can be given to FluidSynth. Refused: a file that cannot be read, is
// no RIFF "sfbk" form, is cut short or lacks its sample or preset data, and
// one whose samples would need more memory than the file's apparent size (a
// sparse file's holes) or more than MaxSoundFontSampleBytes in all.
std::optional<std::string> SoundFontProblem(const std::filesystem::path& file, TSoundFontFacts* facts = nullptr);

// The same for a file's bytes read from in, the file being size bytes long.
std::optional<std::string> SoundFontProblem(std::istream& in, std::uint64_t size, TSoundFontFacts* facts = nullptr);

}  // namespace pulsimo
