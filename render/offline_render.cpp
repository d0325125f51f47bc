// SPDX-License-Identifier: GPL-3.0-or-later
#include "render/offline_render.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "files/file_writer.h"
#include "output/synth/gs_drum_synth.h"
#include "render/hit_mix.h"
#include "render/wav_file.h"

namespace pulsimo {

namespace {

static_assert(TOfflineRenderer::SampleRate == TGsDrumSynth::SampleRate);

constexpr int BlockFrames = TGsDrumSynth::SampleRate / 100;  // 10 ms
// More voices than any pattern's sounds keep ringing at once.
constexpr int UnlimitedPolyphony = 4096;
// The audio ends with its last sample above -90 dBFS as written: one 16-bit
// step is -90.3 dBFS, so the last sample that is written as two steps or more.
constexpr float SilenceLevel = 1.5F / 32767.0F;

std::int64_t FrameOf(std::int64_t timeMs) {
  return std::max<std::int64_t>(0, timeMs) * TGsDrumSynth::SampleRate / 1000;
}

// The frame of a moment on the virtual clock, to the nearest.
std::int64_t FrameOf(TMessageTime at) {
  // Whole seconds and the rest apart, so that no product overflows.
  const std::int64_t ns = std::max<std::int64_t>(0, at.time_since_epoch().count());
  const std::int64_t seconds = ns / 1'000'000'000, rest = ns % 1'000'000'000;
  return seconds * TGsDrumSynth::SampleRate + (rest * TGsDrumSynth::SampleRate + 500'000'000) / 1'000'000'000;
}

}  // namespace

// Hands the audio on with its silences cut from the end: silent frames go
// only once a sound follows them.
class TOfflineRenderer::TTrim {
 public:
  explicit TTrim(TSink sink) : Sink(std::move(sink)) {}

  void Take(const float* left, const float* right, int frames) {
    while (frames > 0) {
      const int n = std::min(frames, BlockFrames);
      Block(left, right, n);
      left += n;
      right += n;
      frames -= n;
    }
  }
  std::int64_t Silent = 0;  // silent frames since the last sound, not handed on yet

 private:
  void Block(const float* left, const float* right, int frames) {
    int last = -1;  // the block's last sounding frame
    for (int i = frames - 1; i >= 0; --i)
      if (std::fabs(left[i]) > SilenceLevel || std::fabs(right[i]) > SilenceLevel) {
        last = i;
        break;
      }
    if (last < 0) {
      Silent += frames;
      return;
    }
    // The silence before this sound, as the zeros it comes out as.
    while (Silent > 0) {
      const int n = static_cast<int>(std::min<std::int64_t>(Silent, BlockFrames));
      Sink(Zeros.data(), Zeros.data(), n);
      Silent -= n;
    }
    Sink(left, right, last + 1);
    Silent = frames - (last + 1);
  }

  TSink Sink;
  const std::vector<float> Zeros = std::vector<float>(BlockFrames, 0.0F);
};

// The synth straight through, with no voice given way: what the hit-by-hit
// mix stands for.
class TOfflineRenderer::TState {
 public:
  TState(const TSoundFontPaths& fonts, TTrim& trim)
      : Synth(fonts, TGsDrumSynth::SampleRate, 1, TGsDrumSynth::TKitLoading::Upfront, UnlimitedPolyphony), Trim(trim) {}

  void RenderTo(std::int64_t frame) {
    while (Frames < frame) Block(static_cast<int>(std::min<std::int64_t>(BlockFrames, frame - Frames)));
  }

  // Returns when nothing sounds and nothing can sound any more.
  void RenderTail(std::int64_t maxFrames) {
    const std::int64_t end = Frames + maxFrames;
    const std::int64_t quietNeeded = FrameOf(TGsDrumSynth::EchoDelayMs + 50);
    while (Frames < end) {
      Block(static_cast<int>(std::min<std::int64_t>(BlockFrames, end - Frames)));
      if (Synth.ActiveVoiceCount() == 0 && Trim.Silent >= quietNeeded) break;
    }
  }

  TGsDrumSynth Synth;

 private:
  void Block(int frames) {
    Synth.Render(Left.data(), Right.data(), frames);
    Frames += frames;
    Trim.Take(Left.data(), Right.data(), frames);
  }

  TTrim& Trim;
  std::vector<float> Left = std::vector<float>(BlockFrames);
  std::vector<float> Right = std::vector<float>(BlockFrames);
  std::int64_t Frames = 0;  // rendered so far
};

TOfflineRenderer::TOfflineRenderer(const TSoundFontPaths& fonts, TSink sink, TOfflineMode mode)
    : Trim_(std::make_unique<TTrim>(std::move(sink))) {
  if (mode == TOfflineMode::Straight)
    State_ = std::make_unique<TState>(fonts, *Trim_);
  else
    Mix_ = std::make_unique<THitMix>(
        fonts, [this](const float* left, const float* right, int frames) { Trim_->Take(left, right, frames); });
}

TOfflineRenderer::~TOfflineRenderer() = default;

void TOfflineRenderer::Send(TMessageTime at, std::span<const std::uint8_t> bytes) {
  if (Mix_) {
    Mix_->Send(FrameOf(at), bytes);
    return;
  }
  State_->RenderTo(FrameOf(at));
  State_->Synth.Send(at, bytes);
}

void TOfflineRenderer::Finish(int maxTailMs) {
  if (Mix_)
    Mix_->Finish(FrameOf(maxTailMs));
  else
    State_->RenderTail(FrameOf(maxTailMs));
}

int TOfflineRenderer::MissingKitAsked() const {
  return Mix_ ? Mix_->MissingKitAsked() : State_->Synth.MissingKitAsked();
}

TRenderedAudio RenderMessages(std::span<const TRecordedMessage> messages, const TSoundFontPaths& fonts, int maxTailMs,
                              TOfflineMode mode) {
  TRenderedAudio audio;
  audio.SampleRate = TGsDrumSynth::SampleRate;
  TOfflineRenderer renderer(
      fonts,
      [&audio](const float* left, const float* right, int frames) {
        audio.Left.insert(audio.Left.end(), left, left + frames);
        audio.Right.insert(audio.Right.end(), right, right + frames);
      },
      mode);
  for (const TRecordedMessage& message : messages) renderer.Send(message.At, message.Bytes);
  renderer.Finish(maxTailMs);
  return audio;
}

void RenderWav(std::span<const TRecordedMessage> messages, const TSoundFontPaths& fonts,
               const std::filesystem::path& file) {
  TFileWriter writer(file);
  TWavStreamWriter wav(writer.Out(), TGsDrumSynth::SampleRate);
  TOfflineRenderer renderer(
      fonts, [&wav](const float* left, const float* right, int frames) { wav.Write(left, right, frames); });
  for (const TRecordedMessage& message : messages) renderer.Send(message.At, message.Bytes);
  renderer.Finish();
  wav.Finish();
  writer.Commit();
}

}  // namespace pulsimo
