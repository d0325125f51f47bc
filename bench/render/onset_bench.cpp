// SPDX-License-Identifier: GPL-3.0-or-later
// Where each hit of an export starts in its audio, against the frame of its
// step: claves on every step for one bar, rendered hit by hit (as the WAV
// export does) and through the synth straight through. A hit's onset is the
// first frame at which the bar differs from the bar without that step.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "core/default_drum_params.h"
#include "core/drum_lists.h"
#include "render/export_session.h"
#include "render/offline_render.h"

namespace pulsimo {
namespace {

struct TKeepingWriter : IRenderWriter {
  void Send(TMessageTime at, std::span<const std::uint8_t> bytes) override {
    Messages.push_back(TRecordedMessage::Of(at, bytes));
  }
  void Finish() override {}
  std::vector<TRecordedMessage> Messages;
};

TRenderedAudio Render(const TDrumPattern& pattern, std::int32_t tempo, TOfflineMode mode) {
  TKeepingWriter kept;
  RenderExport(pattern, {tempo, StepCount, 0}, kept);
  kept.Messages.pop_back();  // the closing All Sound Off, which the WAV writer holds back
  return RenderMessages(kept.Messages, *FindSoundFonts(), 200, mode);
}

}  // namespace
}  // namespace pulsimo

int main() {
  using namespace pulsimo;
  std::printf("onset error in frames of each step's hit (claves, every step of a bar, 48 kHz)\n");
  std::printf("%-6s %-12s %7s %7s %7s   errors of steps 2..16\n", "tempo", "render", "median", "max", "min");
  for (const std::int32_t tempo : {999, 120, 97}) {
    TDrumPattern pattern;
    ChooseInstrument(pattern, 0, *InstrumentOfNote(75));
    for (int s = 0; s < StepCount; ++s) pattern.SetStep(0, s, true);
    for (const TOfflineMode mode : {TOfflineMode::HitByHit, TOfflineMode::Straight}) {
      const TRenderedAudio all = Render(pattern, tempo, mode);
      std::vector<long> errors;
      for (int k = 1; k < StepCount; ++k) {
        TDrumPattern without;
        without.SetContent(pattern.Content());
        without.SetStep(0, k, false);
        const TRenderedAudio less = Render(without, tempo, mode);
        long onset = -1;
        for (std::size_t t = 0; t < all.Left.size() && onset < 0; ++t)
          if (all.Left[t] != (t < less.Left.size() ? less.Left[t] : 0.0F)) onset = static_cast<long>(t);
        errors.push_back(onset - std::lround(k * 15.0 / tempo * TOfflineRenderer::SampleRate));
      }
      std::vector<long> sorted = errors;
      std::sort(sorted.begin(), sorted.end());
      std::printf("%-6d %-12s %7ld %7ld %7ld  ", tempo, mode == TOfflineMode::HitByHit ? "hit by hit" : "straight",
                  sorted[sorted.size() / 2], sorted.back(), sorted.front());
      for (long e : errors) std::printf(" %ld", e);
      std::printf("\n");
    }
  }
  return 0;
}
