// SPDX-License-Identifier: GPL-3.0-or-later
#include "render/wav_file.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <ostream>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

#include "files/file_writer.h"

namespace pulsimo {

namespace {

// Encodes float stereo audio as 16-bit WAV, either whole from memory or as a stream of unknown
// length. Both ways share the header from Wav16Bytes and the rounding of ToSample. The stream
// writer puts down a header for empty audio, appends frames while counting them, and goes back in
// Finish to fill in the two sizes. Its offsets are absolute, so the stream must be seekable and
// the header must start at its position 0.
void PutLittle(std::vector<std::uint8_t>& out, std::uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

void PutTag(std::vector<std::uint8_t>& out, const char* tag) { out.insert(out.end(), tag, tag + 4); }

// Clamping first keeps loud input from wrapping round. The scale is symmetric: -1 gives -32767, so
// -32768 does not occur, and 0.5 gives 16384.
std::int16_t ToSample(float value) {
  const float scaled = std::round(std::clamp(value, -1.0F, 1.0F) * 32767.0F);
  return static_cast<std::int16_t>(scaled);
}

}  // namespace

std::vector<std::uint8_t> Wav16Bytes(const TRenderedAudio& audio) {
  constexpr int Channels = 2;
  constexpr int BytesPerSample = 2;
  // If the channels differ in length, the surplus of the longer one is dropped.
  const std::size_t frames = std::min(audio.Left.size(), audio.Right.size());
  const std::uint64_t dataBytes = static_cast<std::uint64_t>(frames) * Channels * BytesPerSample;
  // The 36 is kept free because the RIFF size, the data plus 36 header bytes, must fit 32 bits as
  // well.
  if (dataBytes > std::numeric_limits<std::uint32_t>::max() - 36) throw std::length_error("too long for a WAV file");

  std::vector<std::uint8_t> bytes;
  bytes.reserve(44 + dataBytes);
  PutTag(bytes, "RIFF");
  PutLittle(bytes, static_cast<std::uint32_t>(36 + dataBytes), 4);
  PutTag(bytes, "WAVE");
  PutTag(bytes, "fmt ");
  PutLittle(bytes, 16, 4);
  PutLittle(bytes, 1, 2);  // PCM
  PutLittle(bytes, Channels, 2);
  PutLittle(bytes, static_cast<std::uint32_t>(audio.SampleRate), 4);
  PutLittle(bytes, static_cast<std::uint32_t>(audio.SampleRate * Channels * BytesPerSample), 4);
  PutLittle(bytes, Channels * BytesPerSample, 2);
  PutLittle(bytes, 8 * BytesPerSample, 2);
  PutTag(bytes, "data");
  PutLittle(bytes, static_cast<std::uint32_t>(dataBytes), 4);
  for (std::size_t i = 0; i < frames; ++i) {
    PutLittle(bytes, static_cast<std::uint16_t>(ToSample(audio.Left[i])), 2);
    PutLittle(bytes, static_cast<std::uint16_t>(ToSample(audio.Right[i])), 2);
  }
  return bytes;
}

void WriteWav16(std::ostream& out, const TRenderedAudio& audio) {
  const std::vector<std::uint8_t> bytes = Wav16Bytes(audio);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

TWavStreamWriter::TWavStreamWriter(std::ostream& out, int sampleRate) : Out(out) {
  TRenderedAudio format;
  format.SampleRate = sampleRate;
  const std::vector<std::uint8_t> header = Wav16Bytes(format);  // sizes 0 for now
  Out.write(reinterpret_cast<const char*>(header.data()), static_cast<std::streamsize>(header.size()));
}

void TWavStreamWriter::Write(const float* left, const float* right, int frames) {
  if (frames <= 0) return;
  // Checked before anything is written, so a refused block leaves both the stream and the count as
  // they were.
  if (Frames_ + static_cast<std::uint64_t>(frames) > MaxWav16Frames) throw std::length_error("too long for a WAV file");
  Encode(left, right, frames);
  Out.write(Buffer_.data(), static_cast<std::streamsize>(Buffer_.size()));
  Frames_ += static_cast<std::uint64_t>(frames);
}

void TWavStreamWriter::Encode(const float* left, const float* right, int frames) {
  // Four bytes a frame, left before right, low byte first: -32767 is 0x8001 and is stored as 01
  // 80.
  Buffer_.resize(static_cast<std::size_t>(frames) * 4);
  char* at = Buffer_.data();
  for (int i = 0; i < frames; ++i)
    for (const float value : {left[i], right[i]}) {
      const auto sample = static_cast<std::uint16_t>(ToSample(value));
      *at++ = static_cast<char>(sample & 0xFF);
      *at++ = static_cast<char>(sample >> 8);
    }
}

void TWavStreamWriter::Overwrite(std::uint64_t frame, const float* left, const float* right, int frames) {
  // Only frames already written can be replaced; a range reaching past them is ignored without an
  // error.
  if (frames <= 0 || frame + static_cast<std::uint64_t>(frames) > Frames_) return;
  Encode(left, right, frames);
  const std::streampos end = Out.tellp();
  // Skips the 44 header bytes: frame 100 starts at byte 444. The old end is restored afterwards so
  // that the next Write appends.
  Out.seekp(static_cast<std::streamoff>(44 + frame * 4));
  Out.write(Buffer_.data(), static_cast<std::streamsize>(Buffer_.size()));
  Out.seekp(end);
}

void TWavStreamWriter::Finish() {
  // One second at 48 kHz is 48,000 frames, so the data size is 192,000 and the RIFF size 192,036.
  const auto dataBytes = static_cast<std::uint32_t>(Frames_ * 4);
  std::vector<std::uint8_t> size;
  PutLittle(size, 36 + dataBytes, 4);
  PutLittle(size, dataBytes, 4);
  const std::streampos end = Out.tellp();
  // Byte 4 holds the RIFF size and byte 40 the data size.
  Out.seekp(4);
  Out.write(reinterpret_cast<const char*>(size.data()), 4);
  Out.seekp(40);
  Out.write(reinterpret_cast<const char*>(size.data()) + 4, 4);
  Out.seekp(end);
  Out.flush();
}

void WriteWav16(const std::filesystem::path& file, const TRenderedAudio& audio) {
  TFileWriter writer(file);
  try {
    WriteWav16(writer.Out(), audio);
  } catch (const std::length_error&) {
    // Thrown before the commit, and reworded to name the file.
    throw std::runtime_error(CannotSaveFileText(file, SystemReasonText(EFBIG)));
  }
  writer.Commit();
}

}  // namespace pulsimo
