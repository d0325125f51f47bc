#include "render/wav_render_writer.h"

#include <stdexcept>

#include "midi/gs_messages.h"
#include "render/offline_render.h"
#include "render/wav_file.h"

namespace pulsimo {

TWavRenderWriter::TWavRenderWriter(std::ostream& out, TSoundFontPaths fonts) : Out(out), Fonts(std::move(fonts)) {}

void TWavRenderWriter::Message(const TRecordedMessage& message) { Messages.push_back(message); }

void TWavRenderWriter::Finish() {
  while (!Messages.empty() && Messages.back().IsShort && Messages.back().Word == AllSoundOff) Messages.pop_back();
  WriteWav16(Out, RenderMessages(Messages, Fonts));
}

std::unique_ptr<IRenderWriter> MakeWavRenderWriter(std::ostream& out) {
  const auto fonts = FindSoundFonts();
  if (!fonts) throw std::runtime_error("SoundFont が見つかりません (fluid-soundfont-gm)");
  return std::make_unique<TWavRenderWriter>(out, *fonts);
}

}  // namespace pulsimo
