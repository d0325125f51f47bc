// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pulsimo {

// The SoundFonts the built-in synth plays: the General MIDI one holds every
// kit but SFX; the GS one, when present, adds the kits the first lacks.
struct TSoundFontPaths {
  std::filesystem::path GeneralMidi;
  std::filesystem::path Gs;  // empty: none
  bool operator==(const TSoundFontPaths&) const = default;
};

// The folders SoundFonts are installed in, the user's first:
// $XDG_DATA_HOME/sounds/sf2 (~/.local/share/sounds/sf2), then /usr/share/sounds/sf2.
std::vector<std::filesystem::path> SoundFontFolders();

// The installed SoundFonts: a General MIDI font from the first folder that
// has one (Debian's fluid-soundfont-gm, or the default-GM.sf2 alternative),
// else FluidSynth's configured default; a GS font (fluid-soundfont-gs) from
// any folder is preferred for the kits the first lacks. None without a
// General MIDI font.
std::optional<TSoundFontPaths> FindSoundFonts();

// The same search in one folder (tests).
std::optional<TSoundFontPaths> FindSoundFontsIn(const std::filesystem::path& folder);

// A SoundFont the user chose, which replaces the built-in choice; none, with
// the reason, when the file is missing, is no SoundFont, would need too
// much memory (SoundFontProblem) or holds none of the kits. One that holds
// kits but not the standard kit (a GS supplement) is played over the
// installed General MIDI font, as its Gs.
struct TUserSoundFont {
  std::optional<TSoundFontPaths> Fonts;
  std::string Problem;  // CannotUseSoundFontText, when Fonts is none
};
TUserSoundFont UserSoundFont(const std::filesystem::path& file);

// "Cannot use the SoundFont \"<file>\": <reason>", in the user's language.
std::string CannotUseSoundFontText(const std::filesystem::path& file, std::string_view reason);

}  // namespace pulsimo
