// SPDX-License-Identifier: GPL-3.0-or-later
#include "output/synth/sound_fonts.h"

#include <fluidsynth.h>

#include <array>
#include <cstdlib>
#include <fstream>
#include <system_error>

#include "core/drum_lists.h"
#include "core/translation.h"
#include "output/synth/quiet_fluidsynth.h"
#include "output/synth/sound_font_check.h"

namespace pulsimo {

namespace {

// Looks for the installed SoundFonts and decides how a file the user chose is to be played, both
// as a pair of paths. The search goes folder by folder and turns to FluidSynth's configured
// default only when no General MIDI font turned up. A chosen file goes through SoundFontProblem,
// and its drum kits then decide whether it plays alone or over the installed font. An empty path
// stands for "not found" throughout, and a folder that cannot be read counts as one without the
// file, since errors are not thrown.
bool IsFile(const std::filesystem::path& path) {
  std::error_code error;
  return std::filesystem::is_regular_file(path, error);
}

constexpr std::array<const char*, 2> GeneralMidiNames = {"FluidR3_GM.sf2", "default-GM.sf2"};
constexpr std::array<const char*, 2> GsNames = {"FluidR3_GS.sf2", "default-GS.sf2"};

// The order of names decides: the second is looked for only when the first is not in the folder.
std::filesystem::path FirstIn(const std::filesystem::path& folder, const std::array<const char*, 2>& names) {
  for (const char* name : names)
    if (IsFile(folder / name)) return folder / name;
  return {};
}

// FluidSynth's own default SoundFont, as its build configured it.
std::filesystem::path FluidSynthDefault() {
  // Comes before the other FluidSynth calls, so that what they log is already silenced.
  QuietFluidSynth();
  fluid_settings_t* settings = new_fluid_settings();
  if (!settings) return {};
  char* value = nullptr;
  std::filesystem::path path;
  // FluidSynth allocates the string for the caller. The path takes its own copy before fluid_free
  // releases it.
  if (fluid_settings_dupstr(settings, "synth.default-soundfont", &value) == FLUID_OK && value) path = value;
  fluid_free(value);
  delete_fluid_settings(settings);
  return path;
}

}  // namespace

std::vector<std::filesystem::path> SoundFontFolders() {
  std::vector<std::filesystem::path> folders;
  // A variable that is set but empty counts as unset. HOME is consulted only without
  // XDG_DATA_HOME, and with neither only the system's folder is searched.
  if (const char* data = std::getenv("XDG_DATA_HOME"); data && *data)
    folders.emplace_back(std::filesystem::path(data) / "sounds/sf2");
  else if (const char* home = std::getenv("HOME"); home && *home)
    folders.emplace_back(std::filesystem::path(home) / ".local/share/sounds/sf2");
  folders.emplace_back("/usr/share/sounds/sf2");
  return folders;
}

std::optional<TSoundFontPaths> FindSoundFontsIn(const std::filesystem::path& folder) {
  // The package's own file first; the alternatives link is what another GM font may provide.
  TSoundFontPaths fonts;
  fonts.GeneralMidi = FirstIn(folder, GeneralMidiNames);
  // A GS font alone is not enough, as it only adds to a General MIDI one.
  if (fonts.GeneralMidi.empty()) return std::nullopt;
  fonts.Gs = FirstIn(folder, GsNames);
  return fonts;
}

std::optional<TSoundFontPaths> FindSoundFonts() {
  TSoundFontPaths fonts;
  const std::vector<std::filesystem::path> folders = SoundFontFolders();
  // The two fonts are settled separately, so they may come from different folders: a GS font in
  // the user's folder goes with a General MIDI font in /usr/share. The first folder that has a
  // font wins.
  for (const auto& folder : folders) {
    if (fonts.GeneralMidi.empty()) fonts.GeneralMidi = FirstIn(folder, GeneralMidiNames);
    if (fonts.Gs.empty()) fonts.Gs = FirstIn(folder, GsNames);
  }
  if (fonts.GeneralMidi.empty()) {
    const std::filesystem::path fallback = FluidSynthDefault();
    // The configured default may name a file that is not there or cannot be used, so it is checked
    // in full, unlike the fonts from the folders.
    if (!fallback.empty() && !SoundFontProblem(fallback)) fonts.GeneralMidi = fallback;
  }
  if (fonts.GeneralMidi.empty()) return std::nullopt;
  return fonts;
}

std::string CannotUseSoundFontText(const std::filesystem::path& file, std::string_view reason) {
  return Format(_("Cannot use the SoundFont \"%1\": %2"), {file.string(), reason});
}

TUserSoundFont UserSoundFont(const std::filesystem::path& file) {
  TSoundFontFacts facts;
  if (const std::optional<std::string> problem = SoundFontProblem(file, &facts))
    return {std::nullopt, CannotUseSoundFontText(file, *problem)};
  // A kit is in a SoundFont only where a drum preset of its program is.
  bool anyKit = false;
  // Drum presets on programs outside the kit list do not count as kits. KitProgram must stay
  // within 0..127, or test throws.
  for (int k = 0; k < KitCount; ++k) anyKit = anyKit || facts.DrumKits.test(static_cast<std::size_t>(KitProgram(k)));
  const std::string name = file.filename().string();
  if (!anyKit) return {std::nullopt, Format(_("%1 has no drum kit; choose another SoundFont"), {name})};
  // Program 0 is the standard kit. With it the font plays alone, and the installed fonts do not
  // fill in for kits it lacks.
  if (facts.DrumKits.test(0)) return {TSoundFontPaths{file, {}}, {}};
  // A supplement (kits, but not the standard one) adds its kits to the
  // installed General MIDI font, which FluidSynth stacks it over.
  const std::optional<TSoundFontPaths> installed = FindSoundFonts();
  if (!installed)
    return {std::nullopt,
            Format(_("%1 has no standard drum kit, and no General MIDI SoundFont is installed to add it to"), {name})};
  // The user's file takes the place of an installed GS font, which is then not used.
  return {TSoundFontPaths{installed->GeneralMidi, file}, {}};
}

}  // namespace pulsimo
