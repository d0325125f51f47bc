// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/render/step_onset.h"

#include <algorithm>
#include <cmath>

#include "render/export_session.h"
#include "render/render_writer.h"

namespace pulsimo {

namespace {

// Holds an export's messages in memory, so that RenderMessages can play them instead of a file
// being written.
struct TKeepingWriter : IRenderWriter {
  void Send(TMessageTime at, std::span<const std::uint8_t> bytes) override {
    Messages.push_back(TRecordedMessage::Of(at, bytes));
  }
  void Finish() override {}
  std::vector<TRecordedMessage> Messages;
};

}  // namespace

std::vector<TRecordedMessage> ExportMessages(const TDrumPattern& pattern, std::int32_t tempo, std::int64_t steps) {
  TKeepingWriter kept;
  RenderExport(pattern, {tempo, steps, 0}, kept);
  // Drops the closing All Sound Off; pop_back needs at least one message here.
  kept.Messages.pop_back();
  return kept.Messages;
}

std::int64_t GridFrame(std::int32_t tempo, std::int64_t k) {
  // A step is a quarter of a beat, 15 / tempo seconds: at tempo 120, step 4 falls at 0.5 s.
  return std::llround(static_cast<double>(k) * 15.0 / tempo * TOfflineRenderer::SampleRate);
}

std::int64_t OnsetOfStep(const TDrumPattern& pattern, std::int32_t tempo, int k, TOfflineMode mode) {
  TDrumPattern without;
  without.SetContent(pattern.Content());
  without.SetStep(0, k, false);
  const TRenderedAudio with = RenderMessages(ExportMessages(pattern, tempo, 16), *FindSoundFonts(), 200, mode);
  const TRenderedAudio less = RenderMessages(ExportMessages(without, tempo, 16), *FindSoundFonts(), 200, mode);
  // What step k adds to the left channel at frame t; a render that has already ended counts as
  // silence, as the two may differ in length.
  const auto added = [&](std::int64_t t) {
    const auto i = static_cast<std::size_t>(t);
    return static_cast<double>(i < with.Left.size() ? with.Left[i] : 0.0F) -
           static_cast<double>(i < less.Left.size() ? less.Left[i] : 0.0F);
  };
  if (mode == TOfflineMode::Straight) {
    for (std::int64_t t = 0; t < static_cast<std::int64_t>(with.Left.size()); ++t)
      if (added(t) != 0.0) return t;
    return -1;
  }
  TDrumPattern one;
  one.SetContent(pattern.Content());
  // Clears every step but track 0's first, keeping the other content, so the reference is the same
  // hit alone.
  for (int t = 0; t < TrackCount; ++t)
    for (int s = 0; s < StepCount; ++s) one.SetStep(t, s, t == 0 && s == 0);
  const TRenderedAudio alone = RenderMessages(ExportMessages(one, tempo, 1), *FindSoundFonts(), 200);
  const std::int64_t window = std::min<std::int64_t>(4096, static_cast<std::int64_t>(alone.Left.size()));
  double energy = 0;
  for (std::int64_t i = 0; i < window; ++i)
    energy += alone.Left[static_cast<std::size_t>(i)] * alone.Left[static_cast<std::size_t>(i)];
  const std::int64_t grid = GridFrame(tempo, k);
  // Clamped at 0 because added() casts the frame to an unsigned index.
  for (std::int64_t start = std::max<std::int64_t>(0, grid - 256); start <= grid + 256; ++start) {
    double error = 0;
    for (std::int64_t i = 0; i < window; ++i) {
      const double e = added(start + i) - alone.Left[static_cast<std::size_t>(i)];
      error += e * e;
    }
    // The squared error must be under 1e-8 of the hit's energy, about 1e-4 in amplitude. Being
    // strict, it never matches a silent reference, which gives -1.
    if (error < energy * 1e-8) return start;
  }
  return -1;
}

}  // namespace pulsimo
