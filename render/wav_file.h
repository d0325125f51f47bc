#pragma once

#include <cstdint>
#include <filesystem>
#include <iosfwd>
#include <vector>

#include "render/rendered_audio.h"

namespace pulsimo {

// Writes the audio as a 16-bit stereo PCM WAV file (samples clipped to full scale).
// Throws std::runtime_error naming the file and the system's reason on failure;
// a file left half-written is removed.
void WriteWav16(const std::filesystem::path& file, const TRenderedAudio& audio);

// The same file's bytes into a stream; the stream's state tells the outcome.
// Throws std::length_error for audio longer than a WAV file can hold (some 6 hours).
void WriteWav16(std::ostream& out, const TRenderedAudio& audio);
std::vector<std::uint8_t> Wav16Bytes(const TRenderedAudio& audio);

}  // namespace pulsimo
