// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/song_drum_setup_export.h"

#include <optional>
#include <stdexcept>

#include "core/translation.h"
#include "files/file_writer.h"
#include "files/midi_file_read.h"
#include "files/pattern_file.h"
#include "midi/drum_setup.h"
#include "midi/song_drum_setup.h"

namespace pulsimo {

// Turns the pattern into drum setup messages, puts them into the song as read into memory, and
// writes the file last, so an error thrown in the earlier steps leaves it untouched.
std::string ExportDrumSetupIntoSong(const TPatternSnapshot& pattern, const std::filesystem::path& song,
                                    const std::filesystem::path& file) {
  const std::vector<TDrumSetupMessage> setup = DrumSetupMessages(pattern);
  if (setup.empty()) throw std::runtime_error(_("No track has an instrument: there is no drum setup"));
  std::string why;
  std::optional<TSongDrumSetup> done;
  // A song that cannot be read leaves done empty just as a failed insertion does, so the one check
  // below covers both.
  if (const std::optional<TMidiFile> read = ReadSongFile(song, &why)) done = PutDrumSetupIntoSong(*read, setup, &why);
  if (!done) throw std::runtime_error(CannotOpenFileText(song, why));
  ReplaceFileContents(file, WriteMidiFile(done->Song));
  // The number passed counts setup messages, not tracks, and the file goes in without its folder.
  return SongDrumSetupText(*done, static_cast<int>(setup.size()), file.filename().string());
}

}  // namespace pulsimo
