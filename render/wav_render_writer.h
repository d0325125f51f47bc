#pragma once

#include <cstdint>
#include <memory>
#include <ostream>
#include <vector>

#include "midi/recording_sink.h"
#include "render/render_writer.h"
#include "synth/sound_fonts.h"

namespace pulsimo {

// A session heard through the built-in synth, as a 16-bit stereo 48 kHz WAV
// file, written by Finish. The closing All Sound Off is left out, so that the
// last hit rings out to its end.
class TWavRenderWriter : public IRenderWriter {
 public:
  TWavRenderWriter(std::ostream& out, TSoundFontPaths fonts);
  void Message(const TRecordedMessage& message) override;
  // Throws std::runtime_error when the synth cannot start.
  void Finish() override;

 private:
  std::ostream& Out;
  TSoundFontPaths Fonts;
  std::vector<TRecordedMessage> Messages;
};

// The writer with the installed SoundFonts; throws std::runtime_error when there are none.
std::unique_ptr<IRenderWriter> MakeWavRenderWriter(std::ostream& out);

}  // namespace pulsimo
