// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <ostream>
#include <vector>

#include "output/synth/sound_fonts.h"
#include "render/offline_render.h"
#include "render/render_writer.h"
#include "render/wav_file.h"

namespace pulsimo {

// A session heard through the built-in synth, as a 16-bit stereo 48 kHz WAV
// file, written as it is rendered; the stream must be seekable. The closing
// All Sound Off is left out, so that the last hit rings out to its end.
class TWavRenderWriter : public IRenderWriter {
 public:
  // Throws std::runtime_error when the synth cannot start.
  TWavRenderWriter(std::ostream& out, const TSoundFontPaths& fonts);
  void Send(TMessageTime at, std::span<const std::uint8_t> bytes) override;
  void Finish() override;

 private:
  TWavStreamWriter Wav;
  TOfflineRenderer Renderer;
  // All Sound Off held back until a later message shows it is not the closing one.
  std::vector<TMessageTime> HeldBack;
};

// The writer with these SoundFonts, or the installed ones; throws
// std::runtime_error when there are none.
std::unique_ptr<IRenderWriter> MakeWavRenderWriter(std::ostream& out, const std::optional<TSoundFontPaths>& fonts = {});

// How many bytes a WAV render of a session of sessionMs can take at most, its
// longest tail included.
std::uint64_t MaxWavRenderBytes(std::uint64_t sessionMs);

}  // namespace pulsimo
