#pragma once

#include <filesystem>
#include <optional>

namespace pulsimo {

// The SoundFonts the built-in synth plays: the General MIDI one holds every
// kit but SFX; the GS one, when present, adds the SFX kit.
struct TSoundFontPaths {
  std::filesystem::path GeneralMidi;
  std::filesystem::path Gs;  // empty: not installed
};

// Where Debian's fluid-soundfont-gm and fluid-soundfont-gs install them.
// None when no General MIDI SoundFont is there.
std::optional<TSoundFontPaths> FindSoundFonts();

// The same search in another folder (tests).
std::optional<TSoundFontPaths> FindSoundFontsIn(const std::filesystem::path& folder);

}  // namespace pulsimo
