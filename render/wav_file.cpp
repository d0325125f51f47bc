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

// Encodes stereo float audio as WAV, either whole in memory (Wav16Bytes) or as a stream
// (TWavStreamWriter). Both begin with the 44-byte header from WavHeader. The stream writer does
// not know its length at first, so it writes sizes of 0, counts frames in Frames_ as Write appends
// them, and has Finish go back to fill the sizes in. Its stream must therefore be seekable and
// hold the WAV from position 0, and Finish has to follow the last Write.
void PutLittle(std::vector<std::uint8_t>& out, std::uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

// The tag must have at least four characters; its terminating zero is not copied.
void PutTag(std::vector<std::uint8_t>& out, const char* tag) { out.insert(out.end(), tag, tag + 4); }

// Clamping comes before the cast, which could not hold louder values. The scale is the same both
// ways: 1.0 gives 32767, -1.0 gives -32767, and 0.5 gives 16383.5, rounded to 16384.
std::int16_t ToSample(float value) {
  const float scaled = std::round(std::clamp(value, -1.0F, 1.0F) * 32767.0F);
  return static_cast<std::int16_t>(scaled);
}

}  // namespace

std::vector<std::uint8_t> WavHeader(int sampleRate, TWavSampleFormat format, std::uint64_t dataBytes) {
  constexpr int Channels = 2;
  const int frameBytes = WavFrameBytes(format);
  std::vector<std::uint8_t> bytes;
  PutTag(bytes, "RIFF");
  // The RIFF size leaves out its own tag and size field: 44 header bytes less 8 is 36, so 192000
  // data bytes give 192036.
  PutLittle(bytes, static_cast<std::uint32_t>(36 + dataBytes), 4);
  PutTag(bytes, "WAVE");
  PutTag(bytes, "fmt ");
  PutLittle(bytes, 16, 4);
  PutLittle(bytes, format == TWavSampleFormat::F32 ? 3 : 1, 2);  // IEEE float, or PCM
  PutLittle(bytes, Channels, 2);
  PutLittle(bytes, static_cast<std::uint32_t>(sampleRate), 4);
  PutLittle(bytes, static_cast<std::uint32_t>(sampleRate * frameBytes), 4);
  PutLittle(bytes, static_cast<std::uint32_t>(frameBytes), 2);
  // Bits in one channel's sample: a 4-byte frame gives 16, a 6-byte frame 24.
  PutLittle(bytes, static_cast<std::uint32_t>(8 * frameBytes / Channels), 2);
  PutTag(bytes, "data");
  PutLittle(bytes, static_cast<std::uint32_t>(dataBytes), 4);
  return bytes;
}

std::vector<std::uint8_t> Wav16Bytes(const TRenderedAudio& audio) {
  // Channels of unequal length are cut to the shorter one, so that no frame lacks a side.
  const std::size_t frames = std::min(audio.Left.size(), audio.Right.size());
  const std::uint64_t dataBytes = static_cast<std::uint64_t>(frames) * 4;
  // The 36 is kept free because the RIFF size, 36 more than the data, must fit in 32 bits as well.
  if (dataBytes > std::numeric_limits<std::uint32_t>::max() - 36) throw std::length_error("too long for a WAV file");
  std::vector<std::uint8_t> bytes = WavHeader(audio.SampleRate, TWavSampleFormat::S16, dataBytes);
  bytes.reserve(44 + dataBytes);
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

TWavStreamWriter::TWavStreamWriter(std::ostream& out, int sampleRate, TWavSampleFormat format, float gain)
    : Out(out), Format_(format), Gain_(gain) {
  const std::vector<std::uint8_t> header = WavHeader(sampleRate, format, 0);  // sizes 0 for now
  Out.write(reinterpret_cast<const char*>(header.data()), static_cast<std::streamsize>(header.size()));
}

void TWavStreamWriter::Write(const float* left, const float* right, int frames) {
  if (frames <= 0) return;
  // Checked before anything is encoded or written, so a refused block changes neither the file nor
  // the frame count and peak.
  if (Frames_ + static_cast<std::uint64_t>(frames) > MaxWavFrames(Format_))
    throw std::length_error("too long for a WAV file");
  Encode(left, right, frames);
  Out.write(Buffer_.data(), static_cast<std::streamsize>(Buffer_.size()));
  Frames_ += static_cast<std::uint64_t>(frames);
}

namespace {

// The samples of a block as the format has them, with their peak and the
// count of those past full scale. Run over every sample of a render: with
// the wider instructions where the processor has them, which round in one.
#if defined(__x86_64__) && !defined(__clang__) && !defined(__SANITIZE_THREAD__)
__attribute__((target_clones("arch=x86-64-v3", "default")))
#endif
void EncodeSamples(const float* left, const float* right, int frames, float gain, TWavSampleFormat format, char* at,
                   float& peak, std::uint64_t& clipped) {
  // The running values live in locals while the loop writes through a char pointer, which might
  // alias the references.
  float loudest = peak;
  std::uint64_t over = clipped;
  for (int i = 0; i < frames; ++i)
    for (int c = 0; c < 2; ++c) {
      const float value = (c == 0 ? left[i] : right[i]) * gain;
      const float size = std::fabs(value);
      // Measured after the gain and before the clamp, so the peak can exceed 1.
      loudest = std::max(loudest, size);
      std::uint32_t bits = 0;
      int bytes = 4;
      if (format == TWavSampleFormat::F32) {
        // Floats are stored unclamped, so values past full scale survive and are not counted as
        // clipped.
        std::memcpy(&bits, &value, sizeof bits);
      } else {
        over += size > 1.0F ? 1 : 0;
        const float full = format == TWavSampleFormat::S16 ? 32767.0F : 8388607.0F;
        // Rounded half away from zero, as std::round, without its call: below
        // 2^24 the fraction left by truncating is exact.
        const float scaled = std::clamp(value, -1.0F, 1.0F) * full;
        auto sample = static_cast<std::int32_t>(scaled);
        const float fraction = scaled - static_cast<float>(sample);
        // At 16 bits, 0.5 scales to 16383.5: truncation leaves 16383 and a fraction of 0.5, so 1
        // is added. For -0.5 it goes to -16384.
        sample += (fraction >= 0.5F ? 1 : 0) - (fraction <= -0.5F ? 1 : 0);
        bits = static_cast<std::uint32_t>(sample);
        bytes = format == TWavSampleFormat::S16 ? 2 : 3;
      }
      // Low byte first; a negative sample keeps its two's complement low bytes, so -2 at 16 bits
      // is FE FF.
      for (int b = 0; b < bytes; ++b) *at++ = static_cast<char>((bits >> (8 * b)) & 0xFF);
    }
  peak = loudest;
  clipped = over;
}

}  // namespace

// Replaces the contents of Buffer_, while Peak_ and Clipped_ carry on from the calls before.
void TWavStreamWriter::Encode(const float* left, const float* right, int frames) {
  Buffer_.resize(static_cast<std::size_t>(frames) * static_cast<std::size_t>(WavFrameBytes(Format_)));
  EncodeSamples(left, right, frames, Gain_, Format_, Buffer_.data(), Peak_, Clipped_);
}

void TWavStreamWriter::Overwrite(std::uint64_t frame, const float* left, const float* right, int frames) {
  // Only frames already written can be replaced; a range reaching past them is ignored whole.
  if (frames <= 0 || frame + static_cast<std::uint64_t>(frames) > Frames_) return;
  Encode(left, right, frames);
  const std::streampos end = Out.tellp();
  Out.seekp(static_cast<std::streamoff>(44 + frame * static_cast<std::uint64_t>(WavFrameBytes(Format_))));
  Out.write(Buffer_.data(), static_cast<std::streamsize>(Buffer_.size()));
  // Back to the end, so that the next Write appends; Frames_ stays as it is. At 16 bits, frame 100
  // lies at byte 44 + 400 = 444.
  Out.seekp(end);
}

void TWavStreamWriter::Finish() {
  const auto dataBytes = static_cast<std::uint32_t>(Frames_ * static_cast<std::uint64_t>(WavFrameBytes(Format_)));
  std::vector<std::uint8_t> size;
  PutLittle(size, 36 + dataBytes, 4);
  PutLittle(size, dataBytes, 4);
  const std::streampos end = Out.tellp();
  // Byte 4 holds the RIFF size and byte 40 the data size, the two fields the constructor left at
  // 0.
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
    // Wav16Bytes throws before any byte goes out, and the throw skips Commit.
    throw std::runtime_error(CannotSaveFileText(file, SystemReasonText(EFBIG)));
  }
  writer.Commit();
}

}  // namespace pulsimo
