// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <filesystem>
#include <iosfwd>
#include <vector>

#include "render/rendered_audio.h"

namespace pulsimo {

// The largest number of frames a 16-bit stereo WAV file can hold: its sizes are 32-bit.
inline constexpr std::uint64_t MaxWav16Frames = (0xFFFFFFFFULL - 36) / 4;

// A 16-bit stereo PCM WAV file written as the audio comes (samples clipped to
// full scale). The header's sizes are filled in by Finish, so the stream must
// be seekable. Failures show in the stream's state; audio beyond what the
// format holds throws std::length_error.
class TWavStreamWriter {
 public:
  TWavStreamWriter(std::ostream& out, int sampleRate);
  void Write(const float* left, const float* right, int frames);
  // Writes frames again over those from frame on, which were written before.
  void Overwrite(std::uint64_t frame, const float* left, const float* right, int frames);
  std::uint64_t Frames() const { return Frames_; }
  void Finish();

 private:
  std::ostream& Out;
  void Encode(const float* left, const float* right, int frames);

  std::uint64_t Frames_ = 0;
  std::vector<char> Buffer_;
};

// Writes the audio as a 16-bit stereo PCM WAV file, through the program's file writer.
// Throws std::runtime_error naming the file and the reason on failure.
void WriteWav16(const std::filesystem::path& file, const TRenderedAudio& audio);

// The same file's bytes into a stream; the stream's state tells the outcome.
// Throws std::length_error for audio longer than a WAV file can hold (some 6 hours).
void WriteWav16(std::ostream& out, const TRenderedAudio& audio);
std::vector<std::uint8_t> Wav16Bytes(const TRenderedAudio& audio);

}  // namespace pulsimo
