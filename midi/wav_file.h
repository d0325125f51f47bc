#pragma once

#include <filesystem>

#include "midi/offline_render.h"

namespace pulsimo {

// Writes the audio as a 16-bit stereo PCM WAV file (samples clipped to full scale).
// Throws std::runtime_error naming the file and the system's reason on failure;
// a file left half-written is removed.
void WriteWav16(const std::filesystem::path& file, const TRenderedAudio& audio);

}  // namespace pulsimo
