// SPDX-License-Identifier: GPL-3.0-or-later
#include "render/pattern_export.h"

#include <cerrno>
#include <new>
#include <stdexcept>
#include <system_error>

#include "core/translation.h"
#include "files/file_writer.h"
#include "files/pattern_file.h"
#include "midi/drum_setup.h"
#include "midi/xg_messages.h"
#include "render/midi_file_writer.h"
#include "render/offline_render.h"
#include "render/text_writer.h"
#include "render/wav_render_writer.h"
#include "sequencer/step_grid.h"

namespace pulsimo {

namespace {

// Turns a pattern into one of four outputs, chosen by TRenderFormat, on a stream (RenderPattern)
// or in a file (ExportPattern). Both first get the layout from LayoutOf and then share
// RenderLaidOut; ExportPattern also checks the length before it opens the file, and commits only a
// finished render. Text runs through RenderSession and the drum setup is written out directly, so
// neither has a layout. The MIDI file and the WAV go through a writer from MakeRenderWriter, which
// has to be built from the same layout that RenderExport plays.
struct TFormatName {
  TRenderFormat Format;
  std::string_view Name;
};
// The lookup and the list of names both read this table: its order is the order of the list, and a
// format without a row cannot be picked by name.
constexpr TFormatName FormatNames[] = {{TRenderFormat::Text, "text"},
                                       {TRenderFormat::Midi, "mid"},
                                       {TRenderFormat::Wav, "wav"},
                                       {TRenderFormat::DrumSetup, "syx"}};

}  // namespace

// The match is exact, case included: "wav" gives Wav, while "WAV" or an empty name gives none.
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

std::optional<TExportLayout> ExportLayoutFor(const TDrumPattern& pattern, TRenderFormat format, std::int64_t steps,
                                             const TExportSends& sends, bool loop) {
  const std::optional<std::int32_t> tempo = ExportTempo(pattern);
  if (!tempo) return std::nullopt;
  int setupBars = 0;
  // Only a MIDI file gets setup bars; their number follows from the tempo and the count of drum
  // setup messages, taken as 0 when the setup is not sent.
  if (format == TRenderFormat::Midi)
    setupBars = SetupBarsFor(*tempo, sends.DrumSetup ? ModuleDrumSetupMessages(pattern.Snapshot()).size() : 0);
  std::int64_t lead = 0;
  if (loop && format == TRenderFormat::Wav) {
    // As many whole bars as the longest sound rings, its echo included.
    const std::int64_t ringNs = std::int64_t{TOfflineRenderer::DefaultMaxTailMs + 1000} * 1'000'000;
    const std::int64_t barNs = TStepGrid::Sixteenths(*tempo).At(StepCount).count();
    // Rounded up to whole bars, so that the loop still begins on a bar line: 21 s of ringing over
    // bars of 2 s gives 11 bars, a lead of 11 * StepCount steps.
    lead = (ringNs + barNs - 1) / barNs * StepCount;
  }
  // The lead comes on top of the steps asked for, so the loop after it keeps its full length.
  return TExportLayout{*tempo, steps + lead, setupBars, lead};
}

std::unique_ptr<IRenderWriter> MakeRenderWriter(TRenderFormat format, std::ostream& out, const TExportLayout& layout,
                                                const std::optional<TSoundFontPaths>& fonts,
                                                const TExportOptions& options) {
  switch (format) {
    case TRenderFormat::Text: return std::make_unique<TTextWriter>(out);
    case TRenderFormat::DrumSetup: break;  // no session: the messages alone
    case TRenderFormat::Midi: return std::make_unique<TMidiFileWriter>(out, layout.Tempo);
    case TRenderFormat::Wav: {
      std::optional<TWavLoop> loop;
      if (options.Loop) {
        const auto frame = [](TMessageTime at) {
          // In 64 bits, nanoseconds times 48000 would overflow after about 53 hours. The half
          // second's worth added before the division rounds to the nearest frame.
          const __int128 ns = at.time_since_epoch().count();
          return static_cast<std::uint64_t>((ns * TOfflineRenderer::SampleRate + 500'000'000) / 1'000'000'000);
        };
        const std::uint64_t from = frame(layout.StepTime(layout.LoopFrom));
        // The length is the difference of two rounded frames, not a rounded duration, so that the
        // loop ends exactly on the frame of the layout's end.
        loop = TWavLoop{from, frame(layout.End()) - from};
      }
      return MakeWavRenderWriter(out, fonts, loop, options.Samples);
    }
  }
  // DrumSetup ends here too: it has no writer, and RenderLaidOut deals with it before asking for
  // one.
  throw std::logic_error("no such format");
}

std::optional<std::string> TooLongFor(TRenderFormat format, std::uint64_t sessionMs, TWavSampleFormat samples) {
  // The limit is the largest 32-bit size; the other formats are never too long here.
  if (format == TRenderFormat::Wav && MaxWavRenderBytes(sessionMs, samples) > 0xFFFFFFFFULL)
    return _("It goes beyond the limit of a WAV file (4 GiB)");
  return std::nullopt;
}

namespace {

// The exports' layout for a format that has one (a MIDI file, a WAV); none
// for the text and the drum setup. Throws when the tempo gives no beat.
std::optional<TExportLayout> LayoutOf(const TDrumPattern& pattern, TRenderFormat format, std::int64_t steps,
                                      const TExportOptions& options) {
  if (format == TRenderFormat::Text || format == TRenderFormat::DrumSetup) return std::nullopt;
  std::optional<TExportLayout> layout = ExportLayoutFor(pattern, format, steps, options.Sends, options.Loop);
  if (!layout) throw std::runtime_error(CannotOpenFileText());
  return layout;
}

// For Midi and Wav the layout must be set, as it is dereferenced unchecked; LayoutOf ensures that
// by throwing when there is none. Returns false only when the render was cancelled.
bool RenderLaidOut(const TDrumPattern& pattern, std::int64_t steps, TRenderFormat format,
                   const std::optional<TExportLayout>& layout, std::ostream& out,
                   const std::optional<TSoundFontPaths>& fonts, const TExportOptions& options,
                   const TRenderProgress& progress) {
  if (format == TRenderFormat::Text) {
    TTextWriter writer(out);
    return RenderSession(pattern, steps, writer, progress, options.Sends);
  }
  if (format == TRenderFormat::DrumSetup) {
    // Progress is not asked here, so this format cannot be cancelled.
    for (const TSysEx& message : ModuleDrumSetupMessages(pattern.Snapshot()))
      out.write(reinterpret_cast<const char*>(message.data()), static_cast<std::streamsize>(message.size()));
    return true;
  }
  const auto writer = MakeRenderWriter(format, out, *layout, fonts, options);
  const bool done = RenderExport(pattern, *layout, *writer, progress, options.Sends);
  // IRenderWriter gives its notice only after Finish, so a cancelled render asks for none.
  if (done && options.Notice)
    if (const std::optional<std::string> notice = writer->Notice()) options.Notice(*notice);
  return done;
}

// How long a session in the format lasts, in milliseconds; none when the
// pattern cannot be rendered in it.
std::optional<std::uint64_t> SessionMs(const TDrumPattern& pattern, TRenderFormat format, std::int64_t steps,
                                       const std::optional<TExportLayout>& layout) {
  // No session plays, so a length of 0 passes the check in TooLongFor.
  if (format == TRenderFormat::DrumSetup) return 0;
  if (format == TRenderFormat::Text) {
    const auto interval = PatternStepInterval(pattern);
    if (!interval) return std::nullopt;
    // Widened before the product, so that it is not taken in 32 bits: 64 steps of 125 ms give
    // 8000.
    return static_cast<std::uint64_t>(steps) * *interval;
  }
  return static_cast<std::uint64_t>(MillisecondsSincePlay(layout->End()));
}

}  // namespace

bool RenderPattern(const TDrumPattern& pattern, std::int64_t steps, TRenderFormat format, std::ostream& out,
                   const std::optional<TSoundFontPaths>& fonts, const TExportOptions& options,
                   const TRenderProgress& progress) {
  return RenderLaidOut(pattern, steps, format, LayoutOf(pattern, format, steps, options), out, fonts, options,
                       progress);
}

bool ExportPattern(const TDrumPattern& pattern, std::int64_t steps, TRenderFormat format,
                   const std::filesystem::path& file, const std::optional<TSoundFontPaths>& fonts,
                   const TExportOptions& options, const TRenderProgress& progress) {
  // The tempo and the length are checked before TFileWriter exists, so a pattern that fails them
  // never touches the file.
  const std::optional<TExportLayout> layout = LayoutOf(pattern, format, steps, options);
  const auto sessionMs = SessionMs(pattern, format, steps, layout);
  if (!sessionMs) throw std::runtime_error(CannotOpenFileText());
  if (const auto tooLong = TooLongFor(format, *sessionMs, options.Samples.Format))
    throw std::runtime_error(CannotSaveFileText(file, *tooLong));
  try {
    TFileWriter writer(file);
    if (!RenderLaidOut(pattern, steps, format, layout, writer.Out(), fonts, options, progress))
      return false;  // the writer leaves no file
    writer.Out().flush();
    writer.Commit();
    return true;
  } catch (const std::system_error& e) {
    // These three kinds are reworded to name the file and the reason. Other runtime errors, such
    // as a WAV writer without a synth, pass through with their own text.
    throw std::runtime_error(CannotSaveFileText(file, SystemReasonText(e.code().value())));
  } catch (const std::bad_alloc&) {
    throw std::runtime_error(CannotSaveFileText(file, SystemReasonText(ENOMEM)));
  } catch (const std::length_error&) {
    // TWavStreamWriter throws this when the audio outgrows the format; it is a logic_error, so
    // uncaught it would break the promise of a runtime_error.
    throw std::runtime_error(CannotSaveFileText(file, SystemReasonText(EFBIG)));
  }
}

}  // namespace pulsimo
