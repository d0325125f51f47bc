// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/song_drum_setup_export.h"

#include <cerrno>
#include <optional>
#include <stdexcept>

#include "core/system_reason.h"
#include "core/translation.h"
#include "files/file_writer.h"
#include "files/pattern_file.h"
#include "files/read_file.h"
#include "midi/drum_setup.h"
#include "midi/song_drum_setup.h"
#include "midi/standard_midi_file.h"

namespace pulsimo {

std::string ExportDrumSetupIntoSong(const TPatternSnapshot& pattern, const std::filesystem::path& song,
                                    const std::filesystem::path& file) {
  const std::vector<TDrumSetupMessage> setup = DrumSetupMessages(pattern);
  if (setup.empty()) throw std::runtime_error(_("No track has an instrument: there is no drum setup"));
  std::string why;
  const std::optional<std::string> bytes = ReadRegularFile(song, MaxMidiFileBytes, &why);
  std::optional<TSongDrumSetup> done;
  if (bytes && bytes->size() > MaxMidiFileBytes) {
    why = SystemReasonText(EFBIG);
  } else if (bytes) {
    if (const std::optional<TMidiFile> read = ReadMidiFile(*bytes, &why))
      done = PutDrumSetupIntoSong(*read, setup, &why);
  }
  if (!done) throw std::runtime_error(CannotOpenFileText(song, why));
  ReplaceFileContents(file, WriteMidiFile(done->Song));
  return SongDrumSetupText(*done, static_cast<int>(setup.size()), file.filename().string());
}

}  // namespace pulsimo
