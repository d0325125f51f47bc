// SPDX-License-Identifier: GPL-3.0-or-later
#include "render/wav_render_writer.h"

#include "output/synth/kit_map.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <stdexcept>
#include <vector>

#include "core/translation.h"

#include "midi/gs_messages.h"

namespace pulsimo {

// Turns timed MIDI messages into a WAV file through the built-in synth. Send feeds the renderer,
// which hands its audio back through the callback to Take, and Take passes on to Wav either
// everything or the loop's window alone. Finish ends the rendering before it pads and closes the
// file, and Notice then reports on the whole mix. The gain in dB becomes a plain factor, so 20 dB
// is 10 and 0 dB is 1.
TWavRenderWriter::TWavRenderWriter(std::ostream& out, const TSoundFontPaths& fonts, std::optional<TWavLoop> loop,
                                   TWavSamples samples)
    : Wav(out, TOfflineRenderer::SampleRate, samples.Format, static_cast<float>(std::pow(10.0, samples.GainDb / 20))),
      Loop(loop),
      Renderer(fonts, [this](const float* left, const float* right, int frames) { Take(left, right, frames); }) {}

void TWavRenderWriter::Take(const float* left, const float* right, int frames) {
  if (!Loop) {
    Wav.Write(left, right, frames);
    return;
  }
  // The loop's frames alone.
  const std::uint64_t from = Taken, to = Taken + static_cast<std::uint64_t>(frames);
  // Taken moves on even for a block wholly outside the loop, as it places the next block in the
  // session. With From 1000 and a block covering 960 to 1024, 24 frames are written, starting 40
  // into the block.
  Taken = to;
  const std::uint64_t first = std::max(from, Loop->From), last = std::min(to, Loop->From + Loop->Frames);
  if (last > first) Wav.Write(left + (first - from), right + (first - from), static_cast<int>(last - first));
}

void TWavRenderWriter::Send(TMessageTime at, std::span<const std::uint8_t> bytes) {
  if (ShortWordOf(bytes) == AllSoundOff) {
    HeldBack.push_back(at);
    return;
  }
  // Those held back go out first and at their own times, so the renderer gets the messages in the
  // order they were sent.
  for (TMessageTime held : HeldBack) Renderer.SendShort(held, AllSoundOff);
  HeldBack.clear();
  Renderer.Send(at, bytes);
}

void TWavRenderWriter::Finish() {
  // No message followed these, so they are the closing ones and are dropped unsent.
  HeldBack.clear();
  // What rings past a loop's end is no part of it.
  Renderer.Finish(Loop ? 0 : TOfflineRenderer::DefaultMaxTailMs);
  // Exactly the bars: the silence they end with, or that they are.
  const std::vector<float> zeros(1 << 12, 0.0F);
  // Take never writes past the window, so only a shortfall is possible here. 10000 missing frames
  // go as 4096, 4096 and 1808.
  while (Loop && Wav.Frames() < Loop->Frames)
    Wav.Write(zeros.data(), zeros.data(),
              static_cast<int>(std::min<std::uint64_t>(zeros.size(), Loop->Frames - Wav.Frames())));
  Wav.Finish();
}

std::unique_ptr<IRenderWriter> MakeWavRenderWriter(std::ostream& out, const std::optional<TSoundFontPaths>& chosen,
                                                   std::optional<TWavLoop> loop, TWavSamples samples) {
  const auto fonts = chosen ? chosen : FindSoundFonts();
  if (!fonts) throw std::runtime_error(_("No SoundFont was found (fluid-soundfont-gm)"));
  return std::make_unique<TWavRenderWriter>(out, *fonts, loop, samples);
}

std::uint64_t MaxWavRenderBytes(std::uint64_t sessionMs, TWavSampleFormat format) {
  const std::uint64_t ms = sessionMs + TOfflineRenderer::DefaultMaxTailMs;
  // One millisecond at 48 kHz is 48 frames, or 192 bytes in 16-bit stereo.
  return 44 + ms * TOfflineRenderer::SampleRate / 1000 * static_cast<std::uint64_t>(WavFrameBytes(format));
}

std::string ClippedText(float peak, std::uint64_t clipped) {
  char db[16];
  // A peak of 2 reads +6.0. Notice asks for this text only when samples were clipped, so the peak
  // is above 1 and the logarithm is defined.
  std::snprintf(db, sizeof db, "%+.1f", 20.0 * std::log10(static_cast<double>(peak)));
  return Format(_("The mix passes full scale (peak %1 dBFS): %2 samples clipped; a lower gain, or 32-bit float "
                  "samples, keep it whole"),
                {db, std::to_string(clipped)});
}

std::optional<std::string> TWavRenderWriter::Notice() const {
  // The kit the SoundFonts lack, and the mix that clipped, a line each.
  std::string notice;
  // A negative kit means that none was missing.
  if (const int kit = Renderer.MissingKitAsked(); kit >= 0) notice = KitNotInSoundFontText(kit);
  if (Wav.Clipped() > 0) notice += (notice.empty() ? "" : "\n") + ClippedText(Wav.Peak(), Wav.Clipped());
  if (notice.empty()) return std::nullopt;
  return notice;
}

}  // namespace pulsimo
