#pragma once

#include <filesystem>
#include <span>
#include <vector>

#include "midi/recording_sink.h"
#include "render/rendered_audio.h"
#include "synth/sound_fonts.h"

namespace pulsimo {

// Plays timed messages through a fresh built-in synth on a virtual clock: each
// message takes effect at the frame of its TimeMs (times that go back take
// effect at once). After the last message the audio runs on until the last
// sound, reverb and echo included, has died away, at most maxTailMs.
// Throws std::runtime_error when the synth cannot start.
TRenderedAudio RenderMessages(std::span<const TRecordedMessage> messages, const TSoundFontPaths& fonts,
                              int maxTailMs = 20000);

// The same, written as a 16-bit stereo WAV file at the synth's 48 kHz.
// Throws std::runtime_error naming the file and the reason when it cannot be written.
void RenderWav(std::span<const TRecordedMessage> messages, const TSoundFontPaths& fonts,
               const std::filesystem::path& file);

}  // namespace pulsimo
