// SPDX-License-Identifier: GPL-3.0-or-later
#include "render/pattern_export.h"

#include <cerrno>
#include <new>
#include <stdexcept>
#include <system_error>

#include "core/translation.h"
#include "files/file_writer.h"
#include "files/pattern_file.h"
#include "render/midi_file_writer.h"
#include "render/text_writer.h"
#include "render/wav_render_writer.h"

namespace pulsimo {

namespace {

struct TFormatName {
  TRenderFormat Format;
  std::string_view Name;
};
constexpr TFormatName FormatNames[] = {
    {TRenderFormat::Text, "text"}, {TRenderFormat::Midi, "mid"}, {TRenderFormat::Wav, "wav"}};

}  // namespace

std::optional<TRenderFormat> RenderFormatNamed(std::string_view name) {
  for (const TFormatName& f : FormatNames)
    if (f.Name == name) return f.Format;
  return std::nullopt;
}

std::string RenderFormatNames() {
  std::string names;
  for (const TFormatName& f : FormatNames) names += (names.empty() ? "" : "|") + std::string(f.Name);
  return names;
}

std::unique_ptr<IRenderWriter> MakeRenderWriter(TRenderFormat format, std::ostream& out, std::uint32_t stepIntervalMs,
                                                const std::optional<TSoundFontPaths>& fonts) {
  switch (format) {
    case TRenderFormat::Text: return std::make_unique<TTextWriter>(out);
    case TRenderFormat::Midi: return std::make_unique<TMidiFileWriter>(out, stepIntervalMs);
    case TRenderFormat::Wav: return MakeWavRenderWriter(out, fonts);
  }
  throw std::logic_error("no such format");
}

std::optional<std::string> TooLongFor(TRenderFormat format, std::uint64_t sessionMs) {
  if (format == TRenderFormat::Wav && MaxWavRenderBytes(sessionMs) > 0xFFFFFFFFULL)
    return _("It goes beyond the limit of a WAV file (4 GiB)");
  return std::nullopt;
}

bool ExportPattern(const TDrumPattern& pattern, std::int64_t ticks, TRenderFormat format,
                   const std::filesystem::path& file, const std::optional<TSoundFontPaths>& fonts,
                   const TRenderProgress& progress) {
  const auto interval = PatternStepInterval(pattern);
  if (!interval) throw std::runtime_error(CannotOpenFileText());
  if (const auto tooLong = TooLongFor(format, static_cast<std::uint64_t>(ticks) * *interval))
    throw std::runtime_error(CannotSaveFileText(file, *tooLong));
  try {
    TFileWriter writer(file);
    auto render = MakeRenderWriter(format, writer.Out(), *interval, fonts);
    if (!RenderSession(pattern, ticks, *render, progress)) return false;  // the writer leaves no file
    writer.Out().flush();
    writer.Commit();
    return true;
  } catch (const std::system_error& e) {
    throw std::runtime_error(CannotSaveFileText(file, SystemReasonText(e.code().value())));
  } catch (const std::bad_alloc&) {
    throw std::runtime_error(CannotSaveFileText(file, SystemReasonText(ENOMEM)));
  } catch (const std::length_error&) {
    throw std::runtime_error(CannotSaveFileText(file, SystemReasonText(EFBIG)));
  }
}

}  // namespace pulsimo
