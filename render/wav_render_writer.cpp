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

namespace {
// The longest tail a loop can fold back: the renderer's, and the echo's after it.
constexpr std::uint64_t MaxFoldFrames =
    static_cast<std::uint64_t>(TOfflineRenderer::DefaultMaxTailMs + 1000) * TOfflineRenderer::SampleRate / 1000;
}  // namespace

TWavRenderWriter::TWavRenderWriter(std::ostream& out, const TSoundFontPaths& fonts,
                                   std::optional<std::uint64_t> loopFrames, TWavSamples samples)
    : Wav(out, TOfflineRenderer::SampleRate, samples.Format, static_cast<float>(std::pow(10.0, samples.GainDb / 20))),
      Loop(loopFrames),
      Renderer(fonts, [this](const float* left, const float* right, int frames) { Take(left, right, frames); }) {
  if (Loop) {
    HeadLeft.assign(static_cast<std::size_t>(std::min(*Loop, MaxFoldFrames)), 0.0F);
    HeadRight.assign(HeadLeft.size(), 0.0F);
  }
}

void TWavRenderWriter::Take(const float* left, const float* right, int frames) {
  if (!Loop) {
    Wav.Write(left, right, frames);
    return;
  }
  const std::uint64_t length = *Loop, head = HeadLeft.size();
  for (int i = 0; i < frames; ++i, ++Taken) {
    if (Taken < length) {
      if (Taken < head) {
        HeadLeft[Taken] += left[i];
        HeadRight[Taken] += right[i];
      }
      continue;
    }
    // Past the end: onto the start, round and round.
    if (head == 0) continue;
    const std::uint64_t at = (Taken - length) % head;
    HeadLeft[at] += left[i];
    HeadRight[at] += right[i];
  }
  // What lies beyond the head is final as it comes.
  const std::uint64_t from = Taken - static_cast<std::uint64_t>(frames);
  if (Taken > head && from < length) {
    const std::uint64_t first = std::max(from, head), last = std::min(Taken, length);
    if (last > first) {
      // The head's frames are written at the end; the frames in between keep their place.
      if (Wav.Frames() < first) {
        const std::vector<float> zeros(static_cast<std::size_t>(first - Wav.Frames()), 0.0F);
        Wav.Write(zeros.data(), zeros.data(), static_cast<int>(zeros.size()));
      }
      Wav.Write(left + (first - from), right + (first - from), static_cast<int>(last - first));
    }
  }
}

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
  if (Loop) {
    // Exactly the bars: the silence they end with, then the start with its fold.
    const std::uint64_t head = HeadLeft.size();
    if (Wav.Frames() < head) {
      Wav.Write(HeadLeft.data() + Wav.Frames(), HeadRight.data() + Wav.Frames(), static_cast<int>(head - Wav.Frames()));
    } else {
      Wav.Overwrite(0, HeadLeft.data(), HeadRight.data(), static_cast<int>(head));
    }
    if (Wav.Frames() < *Loop) {
      const std::vector<float> zeros(static_cast<std::size_t>(*Loop - Wav.Frames()), 0.0F);
      Wav.Write(zeros.data(), zeros.data(), static_cast<int>(zeros.size()));
    }
  }
  Wav.Finish();
}

std::unique_ptr<IRenderWriter> MakeWavRenderWriter(std::ostream& out, const std::optional<TSoundFontPaths>& chosen,
                                                   std::optional<std::uint64_t> loopFrames, TWavSamples samples) {
  const auto fonts = chosen ? chosen : FindSoundFonts();
  if (!fonts) throw std::runtime_error(_("No SoundFont was found (fluid-soundfont-gm)"));
  return std::make_unique<TWavRenderWriter>(out, *fonts, loopFrames, samples);
}

std::uint64_t MaxWavRenderBytes(std::uint64_t sessionMs, TWavSampleFormat format) {
  const std::uint64_t ms = sessionMs + TOfflineRenderer::DefaultMaxTailMs;
  return 44 + ms * TOfflineRenderer::SampleRate / 1000 * static_cast<std::uint64_t>(WavFrameBytes(format));
}

std::string ClippedText(float peak, std::uint64_t clipped) {
  char db[16];
  std::snprintf(db, sizeof db, "%+.1f", 20.0 * std::log10(static_cast<double>(peak)));
  return Format(_("The mix passes full scale (peak %1 dBFS): %2 samples clipped; a lower gain, or 32-bit float "
                  "samples, keep it whole"),
                {db, std::to_string(clipped)});
}

std::optional<std::string> TWavRenderWriter::Notice() const {
  // The kit the SoundFonts lack, and the mix that clipped, a line each.
  std::string notice;
  if (const int kit = Renderer.MissingKitAsked(); kit >= 0) notice = KitNotInSoundFontText(kit);
  if (Wav.Clipped() > 0) notice += (notice.empty() ? "" : "\n") + ClippedText(Wav.Peak(), Wav.Clipped());
  if (notice.empty()) return std::nullopt;
  return notice;
}

}  // namespace pulsimo
