// SPDX-License-Identifier: GPL-3.0-or-later
#include "files/midi_file_read.h"

#include <cerrno>

#include "core/system_reason.h"
#include "files/read_file.h"

namespace pulsimo {

namespace {

// Relies on ReadRegularFile handing back more than limit bytes when the file is larger: a file of
// exactly limit bytes passes, one byte more is refused with the system's EFBIG text.
std::optional<std::string> ReadAtMost(const std::filesystem::path& file, std::size_t limit, std::string* why) {
  std::optional<std::string> bytes = ReadRegularFile(file, limit, why);
  if (bytes && bytes->size() > limit) {
    if (why) *why = SystemReasonText(EFBIG);
    return std::nullopt;
  }
  return bytes;
}

}  // namespace

std::optional<TMidiFile> ReadSongFile(const std::filesystem::path& file, std::string* why) {
  const std::optional<std::string> bytes = ReadAtMost(file, MaxMidiFileBytes, why);
  return bytes ? ReadMidiFile(*bytes, why) : std::nullopt;
}

std::optional<TDrumSetupImport> ReadDrumSetupFile(const std::filesystem::path& file, const TPatternContent& base,
                                                  std::string* why) {
  const std::optional<std::string> bytes = ReadAtMost(file, MaxDrumSetupFileBytes, why);
  if (!bytes) return std::nullopt;
  TDrumSetupImport import =
      ImportDrumSetup(base, std::span(reinterpret_cast<const std::uint8_t*>(bytes->data()), bytes->size()));
  // A file that was read but held no setup message counts as a failure, so the caller never takes
  // an import that set nothing for a success.
  if (import.SetupMessages == 0) {
    if (why) *why = NoDrumSetupText();
    return std::nullopt;
  }
  return import;
}

TMidiFileKind MidiFileKindOf(const std::filesystem::path& file) {
  // Limit 3 serves a four-byte mark: "MThd" can match only because the read goes one byte past its
  // limit, the same surplus ReadAtMost tests for.
  const std::optional<std::string> first = ReadRegularFile(file, 3);
  if (!first) return TMidiFileKind::Neither;
  if (first->starts_with("MThd")) return TMidiFileKind::Song;
  return IsSystemExclusive(*first) ? TMidiFileKind::SystemExclusive : TMidiFileKind::Neither;
}

}  // namespace pulsimo
