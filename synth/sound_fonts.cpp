#include "synth/sound_fonts.h"

#include <array>
#include <system_error>

namespace pulsimo {

namespace {

bool IsFile(const std::filesystem::path& path) {
  std::error_code error;
  return std::filesystem::is_regular_file(path, error);
}

}  // namespace

std::optional<TSoundFontPaths> FindSoundFontsIn(const std::filesystem::path& folder) {
  // The package's own file first; the alternatives link is what another GM font may provide.
  static constexpr std::array<const char*, 2> GeneralMidiNames = {"FluidR3_GM.sf2", "default-GM.sf2"};
  TSoundFontPaths fonts;
  for (const char* name : GeneralMidiNames) {
    if (IsFile(folder / name)) {
      fonts.GeneralMidi = folder / name;
      break;
    }
  }
  if (fonts.GeneralMidi.empty()) return std::nullopt;
  if (IsFile(folder / "FluidR3_GS.sf2")) fonts.Gs = folder / "FluidR3_GS.sf2";
  return fonts;
}

std::optional<TSoundFontPaths> FindSoundFonts() { return FindSoundFontsIn("/usr/share/sounds/sf2"); }

}  // namespace pulsimo
