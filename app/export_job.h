// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "core/drum_pattern.h"
#include "output/synth/sound_fonts.h"
#include "render/pattern_export.h"

namespace pulsimo {

// What an export asks for besides its file.
struct TExportChoice {
  int Bars = 1;
  bool Loop = false;       // a WAV only
  bool DrumSetup = false;  // a MIDI file only: the drum setup as SysEx, and no NRPN
  TWavSamples Samples{};   // a WAV only: its sample format and gain
};

// One export of the pattern as it was when the export was asked for. It
// renders a copy of its own, so it may run on any thread, and never reads
// the pattern the window edits or the snapshot the step clock plays.
class TExportJob {
 public:
  // Copies pattern now, on the pattern's writer's thread.
  TExportJob(const TDrumPattern& pattern, TRenderFormat format, std::filesystem::path file, std::int64_t steps,
             std::optional<TSoundFontPaths> fonts, TExportOptions options);

  // Writes the file whole, or nothing when progress cancels it; on any one
  // thread. Returns whether it was written; throws std::runtime_error with
  // the message to show when it cannot be. notice, when given, gets what the
  // user should know of it (a kit the SoundFonts lack, a mix that clipped).
  bool Run(const TRenderProgress& progress = {}, std::string* notice = nullptr) const;

  TRenderFormat Format() const { return Format_; }
  const std::filesystem::path& File() const { return File_; }
  std::int64_t Steps() const { return Steps_; }

 private:
  std::shared_ptr<const TDrumPattern> Copy_;
  TRenderFormat Format_;
  std::filesystem::path File_;
  std::int64_t Steps_;
  std::optional<TSoundFontPaths> Fonts_;
  TExportOptions Options_;
};

}  // namespace pulsimo
