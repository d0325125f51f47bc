#include "render/offline_render.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "render/wav_file.h"
#include "synth/gs_drum_synth.h"

namespace pulsimo {

namespace {

constexpr int BlockFrames = TGsDrumSynth::SampleRate / 100;  // 10 ms
// Below half a step of 16 bits: silent once written.
constexpr float SilenceLevel = 0.5F / 32768.0F;

std::int64_t FrameOf(std::int64_t timeMs) {
  return std::max<std::int64_t>(0, timeMs) * TGsDrumSynth::SampleRate / 1000;
}

class TRenderer {
 public:
  TRenderer(TGsDrumSynth& synth, TRenderedAudio& audio) : Synth(synth), Audio(audio) {}

  void RenderTo(std::int64_t frame) {
    while (Frames() < frame) Block(static_cast<int>(std::min<std::int64_t>(BlockFrames, frame - Frames())));
  }

  // Returns when nothing sounds and nothing can sound any more.
  void RenderTail(std::int64_t maxFrames) {
    const std::int64_t end = Frames() + maxFrames;
    const std::int64_t quietNeeded = FrameOf(TGsDrumSynth::EchoDelayMs + 50);
    while (Frames() < end) {
      Block(static_cast<int>(std::min<std::int64_t>(BlockFrames, end - Frames())));
      if (Synth.ActiveVoiceCount() == 0 && Frames() - LastSound >= quietNeeded) break;
    }
    Audio.Left.resize(LastSound);
    Audio.Right.resize(LastSound);
  }

 private:
  std::int64_t Frames() const { return static_cast<std::int64_t>(Audio.Left.size()); }

  void Block(int frames) {
    const std::size_t start = Audio.Left.size();
    Audio.Left.resize(start + frames);
    Audio.Right.resize(start + frames);
    Synth.Render(Audio.Left.data() + start, Audio.Right.data() + start, frames);
    for (int i = frames - 1; i >= 0; --i) {
      if (std::fabs(Audio.Left[start + i]) > SilenceLevel || std::fabs(Audio.Right[start + i]) > SilenceLevel) {
        LastSound = static_cast<std::int64_t>(start) + i + 1;
        break;
      }
    }
  }

  TGsDrumSynth& Synth;
  TRenderedAudio& Audio;
  std::int64_t LastSound = 0;
};

}  // namespace

TRenderedAudio RenderMessages(std::span<const TRecordedMessage> messages, const TSoundFontPaths& fonts,
                              int maxTailMs) {
  TGsDrumSynth synth(fonts);
  TRenderedAudio audio;
  audio.SampleRate = TGsDrumSynth::SampleRate;
  TRenderer renderer(synth, audio);
  for (const TRecordedMessage& message : messages) {
    renderer.RenderTo(FrameOf(message.TimeMs));
    if (message.IsShort) synth.SendShort(message.Word);
    else synth.SendLong(message.Bytes);
  }
  renderer.RenderTail(FrameOf(maxTailMs));
  return audio;
}

void RenderWav(std::span<const TRecordedMessage> messages, const TSoundFontPaths& fonts,
               const std::filesystem::path& file) {
  WriteWav16(file, RenderMessages(messages, fonts));
}

}  // namespace pulsimo
