// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "output/synth/sound_fonts.h"
#include "render/offline_render.h"
#include "render/render_writer.h"
#include "render/wav_file.h"

namespace pulsimo {

// How a WAV file's samples are written: their format, and a gain in dB
// before they are (a mix past full scale clips in integer samples).
struct TWavLoop {
  std::uint64_t From = 0;
  std::uint64_t Frames = 0;
};

struct TWavSamples {
  TWavSampleFormat Format = TWavSampleFormat::S16;
  double GainDb = 0;
};

// A session heard through the built-in synth, as a stereo 48 kHz WAV file
// (16-bit unless told otherwise), written as it is rendered; the stream must
// be seekable. The closing All Sound Off is left out, so that the last hit
// rings out to its end. Its notice tells of samples clipped, with the peak.
//
// With a loop, the file is the frames [From, From + Frames) of the session
// alone (the bars exported, after the bars played before them only to ring
// on into them), so that it loops seamlessly in a sampler: its start holds
// the tails of its end, cut where its own hits cut them.
class TWavRenderWriter : public IRenderWriter {
 public:
  // Throws std::runtime_error when the synth cannot start.
  TWavRenderWriter(std::ostream& out, const TSoundFontPaths& fonts, std::optional<TWavLoop> loop = std::nullopt,
                   TWavSamples samples = {});
  void Send(TMessageTime at, std::span<const std::uint8_t> bytes) override;
  void Finish() override;
  std::optional<std::string> Notice() const override;

 private:
  void Take(const float* left, const float* right, int frames);

  TWavStreamWriter Wav;
  const std::optional<TWavLoop> Loop;
  std::uint64_t Taken = 0;  // frames the renderer handed on
  TOfflineRenderer Renderer;
  // All Sound Off held back until a later message shows it is not the closing one.
  std::vector<TMessageTime> HeldBack;
};

// The writer with these SoundFonts, or the installed ones; throws
// std::runtime_error when there are none.
std::unique_ptr<IRenderWriter> MakeWavRenderWriter(std::ostream& out, const std::optional<TSoundFontPaths>& fonts = {},
                                                   std::optional<TWavLoop> loop = std::nullopt,
                                                   TWavSamples samples = {});

// How many bytes a WAV render of a session of sessionMs can take at most, its
// longest tail included.
std::uint64_t MaxWavRenderBytes(std::uint64_t sessionMs, TWavSampleFormat format = TWavSampleFormat::S16);

// What a mix that passed full scale says: its peak and the samples clipped.
std::string ClippedText(float peak, std::uint64_t clipped);

}  // namespace pulsimo
