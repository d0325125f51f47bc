// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>

#include "core/drum_pattern.h"
#include "output/synth/sound_fonts.h"
#include "render/export_session.h"
#include "render/render_session.h"
#include "render/render_writer.h"
#include "render/wav_render_writer.h"

namespace pulsimo {

// What a rendered session can be written as.
enum class TRenderFormat { Text, Midi, Wav, DrumSetup };

// The formats by the names pulsimo-render's --format takes ("text", "mid", "wav", "syx").
std::optional<TRenderFormat> RenderFormatNamed(std::string_view name);
std::string RenderFormatNames();  // "text|mid|wav|syx"

// The most bars an export takes.
inline constexpr int MaxExportBars = 1000;

struct TExportOptions {
  bool Loop = false;      // a WAV exactly the bars long, its tail folded onto its start
  TWavSamples Samples{};  // a WAV's sample format and gain
  // Told once the render is done, what the user should know of it (a kit the SoundFonts lack).
  std::function<void(const std::string&)> Notice = nullptr;
  TExportSends Sends{};
};

// The layout of an export of steps steps in a format: a MIDI file has its
// setup bars. None when the pattern's tempo gives no beat.
// With loop (a WAV), the bars whose sound can still ring into a loop's
// start play before it.
std::optional<TExportLayout> ExportLayoutFor(const TDrumPattern& pattern, TRenderFormat format, std::int64_t steps,
                                             const TExportSends& sends = {}, bool loop = false);

// The writer of a format. Throws std::runtime_error when a WAV writer has no synth.
std::unique_ptr<IRenderWriter> MakeRenderWriter(TRenderFormat format, std::ostream& out, const TExportLayout& layout,
                                                const std::optional<TSoundFontPaths>& fonts,
                                                const TExportOptions& options = {});

// Why a session of sessionMs cannot be written in the format (a WAV file's
// sizes are 32-bit); none when it can.
std::optional<std::string> TooLongFor(TRenderFormat format, std::uint64_t sessionMs,
                                      TWavSampleFormat samples = TWavSampleFormat::S16);

// Renders steps steps of a pattern into file, which is replaced whole once
// the output is done, or left as it was: the text as live play sends it, a
// MIDI file or a WAV in the exports' layout, or the drum setup's messages
// one after the other (a .syx file). Progress, when given, is asked
// after every step; false cancels, and then nothing is written. Returns
// whether the file was written; throws std::runtime_error with the message
// to show when it cannot be.
bool ExportPattern(const TDrumPattern& pattern, std::int64_t steps, TRenderFormat format,
                   const std::filesystem::path& file, const std::optional<TSoundFontPaths>& fonts,
                   const TExportOptions& options = {}, const TRenderProgress& progress = {});

// Renders into out: the text format through the live session, the others in
// the exports' layout. Throws as ExportPattern's writer does.
bool RenderPattern(const TDrumPattern& pattern, std::int64_t steps, TRenderFormat format, std::ostream& out,
                   const std::optional<TSoundFontPaths>& fonts, const TExportOptions& options = {},
                   const TRenderProgress& progress = {});

}  // namespace pulsimo
