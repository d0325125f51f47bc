// SPDX-License-Identifier: GPL-3.0-or-later
#include "render/wav_render_writer.h"

#include <stdexcept>

#include "core/translation.h"

#include "midi/gs_messages.h"

namespace pulsimo {

TWavRenderWriter::TWavRenderWriter(std::ostream& out, const TSoundFontPaths& fonts)
    : Wav(out, TOfflineRenderer::SampleRate),
      Renderer(fonts, [this](const float* left, const float* right, int frames) { Wav.Write(left, right, frames); }) {}

void TWavRenderWriter::Send(TMessageTime at, std::span<const std::uint8_t> bytes) {
  if (ShortWordOf(bytes) == AllSoundOff) {
    HeldBack.push_back(at);
    return;
  }
  for (TMessageTime held : HeldBack) Renderer.SendShort(held, AllSoundOff);
  HeldBack.clear();
  Renderer.Send(at, bytes);
}

void TWavRenderWriter::Finish() {
  HeldBack.clear();
  Renderer.Finish();
  Wav.Finish();
}

std::unique_ptr<IRenderWriter> MakeWavRenderWriter(std::ostream& out, const std::optional<TSoundFontPaths>& chosen) {
  const auto fonts = chosen ? chosen : FindSoundFonts();
  if (!fonts) throw std::runtime_error(_("No SoundFont was found (fluid-soundfont-gm)"));
  return std::make_unique<TWavRenderWriter>(out, *fonts);
}

std::uint64_t MaxWavRenderBytes(std::uint64_t sessionMs) {
  const std::uint64_t ms = sessionMs + TOfflineRenderer::DefaultMaxTailMs;
  return 44 + ms * TOfflineRenderer::SampleRate / 1000 * 4;
}

}  // namespace pulsimo
