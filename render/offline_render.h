// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <span>
#include <vector>

#include "output/recording_output.h"
#include "output/synth/sound_fonts.h"
#include "render/rendered_audio.h"

namespace pulsimo {

// How the offline renderer plays the synth: hit by hit, each hit on the exact
// frame of its moment (THitMix), as the exports do; or straight through one
// synth as it plays live, each message at the start of the synth's next
// 64-frame block.
enum class TOfflineMode { HitByHit, Straight };

// Plays timed messages through a fresh built-in synth on a virtual clock, as
// they come: each message takes effect at the frame of its moment since Play,
// to the nearest (times that go back take effect at once), and the audio before it is handed on block by
// block, so memory does not grow with the length. Silence is handed on only
// once sound follows it: the audio ends with the last sound.
class TOfflineRenderer : public IMidiOutput {
 public:
  // Audio blocks of at most 10 ms; silent frames are handed on as zeros.
  using TSink = std::function<void(const float* left, const float* right, int frames)>;

  // Throws std::runtime_error when the synth cannot start.
  TOfflineRenderer(const TSoundFontPaths& fonts, TSink sink, TOfflineMode mode = TOfflineMode::HitByHit);
  ~TOfflineRenderer() override;
  TOfflineRenderer(const TOfflineRenderer&) = delete;
  TOfflineRenderer& operator=(const TOfflineRenderer&) = delete;

  void Send(TMessageTime at, std::span<const std::uint8_t> bytes) override;
  // After the last message the audio runs on until the last sound, reverb and
  // echo included, has died away, at most maxTailMs.
  void Finish(int maxTailMs = DefaultMaxTailMs);

  static constexpr int DefaultMaxTailMs = 20000;
  static constexpr int SampleRate = 48000;

  // The synth's MissingKitAsked: the kit program last asked for that its SoundFonts lack, or -1.
  int MissingKitAsked() const;

 private:
  class TTrim;
  class TState;
  std::unique_ptr<TTrim> Trim_;
  std::unique_ptr<TState> State_;
  std::unique_ptr<class THitMix> Mix_;
};

// All of it in memory, for tests and measurements of short sessions.
TRenderedAudio RenderMessages(std::span<const TRecordedMessage> messages, const TSoundFontPaths& fonts,
                              int maxTailMs = TOfflineRenderer::DefaultMaxTailMs,
                              TOfflineMode mode = TOfflineMode::HitByHit);

// The same, written as a 16-bit stereo WAV file at the synth's 48 kHz.
// Throws std::runtime_error naming the file and the reason when it cannot be written.
void RenderWav(std::span<const TRecordedMessage> messages, const TSoundFontPaths& fonts,
               const std::filesystem::path& file);

}  // namespace pulsimo
