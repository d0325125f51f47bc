// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/export_job.h"

#include <utility>

namespace pulsimo {

namespace {
// Freezes a pattern's content and volume with the export's settings, so that Run can write the
// file later without touching the original. Copies of a job share the one constant pattern.
std::shared_ptr<const TDrumPattern> CopyOf(const TDrumPattern& pattern) {
  auto copy = std::make_shared<TDrumPattern>();
  copy->SetContent(pattern.Content());
  copy->SetVolume(pattern.Volume());
  return copy;
}
}  // namespace

TExportJob::TExportJob(const TDrumPattern& pattern, TRenderFormat format, std::filesystem::path file,
                       std::int64_t steps, std::optional<TSoundFontPaths> fonts, TExportOptions options)
    : Copy_(CopyOf(pattern)),
      Format_(format),
      File_(std::move(file)),
      Steps_(steps),
      Fonts_(std::move(fonts)),
      Options_(std::move(options)) {}

bool TExportJob::Run(const TRenderProgress& progress, std::string* notice) const {
  TExportOptions options = Options_;
  // Set on a local copy, as Run is const. Each text replaces the one before, so notice ends with
  // the last.
  if (notice) options.Notice = [notice](const std::string& text) { *notice = text; };
  return ExportPattern(*Copy_, Steps_, Format_, File_, Fonts_, options, progress);
}

}  // namespace pulsimo
