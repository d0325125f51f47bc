// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <filesystem>
#include <iosfwd>
#include <vector>

#include "render/rendered_audio.h"

namespace pulsimo {

// A WAV file's samples: 16- or 24-bit integers (PCM), clipped at full
// scale, or 32-bit floats, which cannot clip.
enum class TWavSampleFormat { S16, S24, F32 };

// The bytes of one stereo frame in a format.
constexpr int WavFrameBytes(TWavSampleFormat format) {
  return format == TWavSampleFormat::S16 ? 4 : format == TWavSampleFormat::S24 ? 6 : 8;
}

// The largest number of frames a stereo WAV file can hold: its sizes are 32-bit.
constexpr std::uint64_t MaxWavFrames(TWavSampleFormat format) {
  return (0xFFFFFFFFULL - 36) / static_cast<std::uint64_t>(WavFrameBytes(format));
}
inline constexpr std::uint64_t MaxWav16Frames = MaxWavFrames(TWavSampleFormat::S16);

// A stereo WAV file written as the audio comes, each sample times gain. The
// header's sizes are filled in by Finish, so the stream must be seekable.
// Failures show in the stream's state; audio beyond what the format holds
// throws std::length_error.
class TWavStreamWriter {
 public:
  TWavStreamWriter(std::ostream& out, int sampleRate, TWavSampleFormat format = TWavSampleFormat::S16,
                   float gain = 1.0F);
  void Write(const float* left, const float* right, int frames);
  // Writes frames again over those from frame on, which were written before
  // as silence.
  void Overwrite(std::uint64_t frame, const float* left, const float* right, int frames);
  std::uint64_t Frames() const { return Frames_; }
  void Finish();

  // The largest magnitude written (after the gain; 1 is full scale), and the
  // samples that passed full scale and were clipped (none in floats).
  float Peak() const { return Peak_; }
  std::uint64_t Clipped() const { return Clipped_; }

 private:
  std::ostream& Out;
  void Encode(const float* left, const float* right, int frames);

  const TWavSampleFormat Format_;
  const float Gain_;
  std::uint64_t Frames_ = 0;
  std::vector<char> Buffer_;
  float Peak_ = 0;
  std::uint64_t Clipped_ = 0;
};

// The header of a stereo WAV file of dataBytes of samples.
std::vector<std::uint8_t> WavHeader(int sampleRate, TWavSampleFormat format, std::uint64_t dataBytes);

// Writes the audio as a 16-bit stereo PCM WAV file, through the program's file writer.
// Throws std::runtime_error naming the file and the reason on failure.
void WriteWav16(const std::filesystem::path& file, const TRenderedAudio& audio);

// The same file's bytes into a stream; the stream's state tells the outcome.
// Throws std::length_error for audio longer than a WAV file can hold (some 6 hours).
void WriteWav16(std::ostream& out, const TRenderedAudio& audio);
std::vector<std::uint8_t> Wav16Bytes(const TRenderedAudio& audio);

}  // namespace pulsimo
