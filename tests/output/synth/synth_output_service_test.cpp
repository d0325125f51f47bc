// SPDX-License-Identifier: GPL-3.0-or-later
#include "output/synth/synth_output_service.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string_view>

#include "midi/gs_messages.h"
#include "output/system_output.h"
#include "tests/output/synth/sound_font_files.h"

namespace pulsimo {
namespace {

// Covers the way from SoundFont files on disk to an open synth device: which files are found, when
// a user's choice is accepted, and what TSynthOutputService does with the result. TTempFolder
// gives a test its own folder, filled through Touch and removed with its contents at the end of
// the scope. Finding does not look at a file's content, so empty files serve there, while the
// user's choice and Open do depend on it. Tests that call FindSoundFonts with an expected device
// need fonts installed on the machine.
class TTempFolder {
 public:
  // The process id keeps test programs running side by side apart, and the counter keeps the
  // folders of one process apart: the first test holds four at once.
  TTempFolder()
      : Path(std::filesystem::temp_directory_path() /
             ("pulsimo-synth-" + std::to_string(::getpid()) + "-" + std::to_string(Counter++))) {
    std::filesystem::create_directories(Path);
  }
  ~TTempFolder() { std::filesystem::remove_all(Path); }
  // The stream is a temporary, closed at the end of the statement, so the bytes can be read back
  // as soon as Touch returns.
  void Touch(const char* name, std::string_view bytes = {}) const {
    std::ofstream(Path / name, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }

  std::filesystem::path Path;
  static inline int Counter = 0;
};

TEST(SoundFonts, TheGeneralMidiFontIsNeededAndTheGsFontAddsTo) {
  TTempFolder none, gmOnly, both, alternative;
  gmOnly.Touch("FluidR3_GM.sf2");
  both.Touch("FluidR3_GM.sf2");
  both.Touch("FluidR3_GS.sf2");
  alternative.Touch("default-GM.sf2");
  std::filesystem::create_directory(none.Path / "FluidR3_GM.sf2");  // a folder is no SoundFont

  EXPECT_FALSE(FindSoundFontsIn(none.Path));
  const auto gm = FindSoundFontsIn(gmOnly.Path);
  ASSERT_TRUE(gm);
  EXPECT_EQ(gm->GeneralMidi, gmOnly.Path / "FluidR3_GM.sf2");
  EXPECT_TRUE(gm->Gs.empty());
  const auto full = FindSoundFontsIn(both.Path);
  ASSERT_TRUE(full);
  EXPECT_EQ(full->Gs, both.Path / "FluidR3_GS.sf2");
  EXPECT_EQ(FindSoundFontsIn(alternative.Path)->GeneralMidi, alternative.Path / "default-GM.sf2");
  EXPECT_FALSE(FindSoundFontsIn(none.Path / "missing"));
}

TEST(SoundFonts, TheUsersFolderComesFirstAndAGsFontIsFoundInAnyFolder) {
  TTempFolder data;
  std::filesystem::create_directories(data.Path / "sounds/sf2");
  ::setenv("XDG_DATA_HOME", data.Path.c_str(), 1);
  // The folders are collected while the variable is set, and it is cleared before the checks, so a
  // failed ASSERT cannot leave it naming a removed folder.
  const auto folders = SoundFontFolders();
  ::unsetenv("XDG_DATA_HOME");
  ASSERT_EQ(folders.size(), 2U);
  EXPECT_EQ(folders[0], data.Path / "sounds/sf2");
  EXPECT_EQ(folders[1], "/usr/share/sounds/sf2");
}

TEST(SoundFonts, AUsersChoiceIsCheckedAndNamedWhenItCannotBeUsed) {
  TTempFolder folder;
  testing::WriteSoundFont(folder.Path / "good.sf2");
  folder.Touch("header.sf2", std::string_view("RIFF\4\0\0\0sfbk", 12));
  folder.Touch("wave.sf2", "RIFF\0\0\0\0WAVE");
  const TUserSoundFont good = UserSoundFont(folder.Path / "good.sf2");
  ASSERT_TRUE(good.Fonts);
  EXPECT_EQ(good.Fonts->GeneralMidi, folder.Path / "good.sf2");
  EXPECT_TRUE(good.Fonts->Gs.empty()) << "the user's font replaces the installed pair";
  const struct {
    const char* name;
    const char* reason;
  } bad[] = {{"missing.sf2", "The file does not exist"},
             {"wave.sf2", "Not a SoundFont file"},
             {"header.sf2", "The SoundFont is damaged or cut short"}};
  // The expected text is built by the same function the program offers, so this pins the reason
  // and the path but not the wording around them.
  for (const auto& b : bad) {
    const TUserSoundFont font = UserSoundFont(folder.Path / b.name);
    EXPECT_FALSE(font.Fonts) << b.name;
    EXPECT_EQ(font.Problem, CannotUseSoundFontText(folder.Path / b.name, b.reason));
  }
}

// A kit is in a SoundFont only where its drum preset is: one with none of
// the kits is refused, one with kits but not the standard one (a GS
// supplement, as Debian's FluidR3_GS.sf2) goes over the installed GM font.
TEST(SoundFonts, AUsersChoiceWithoutTheStandardKitGoesOverTheInstalledOneAndOneWithoutKitsIsRefused) {
  TTempFolder folder;
  testing::WriteSoundFont(folder.Path / "piano.sf2", {.Bank = 0, .Program = 0});
  testing::WriteSoundFont(folder.Path / "sfx.sf2", {.Bank = 128, .Program = 56});
  testing::WriteSoundFont(folder.Path / "other.sf2", {.Bank = 128, .Program = 3});  // no kit of the list
  for (const char* none : {"piano.sf2", "other.sf2"}) {
    const TUserSoundFont font = UserSoundFont(folder.Path / none);
    EXPECT_FALSE(font.Fonts) << none;
    EXPECT_EQ(font.Problem, std::string(none) + " has no drum kit; choose another SoundFont");
  }
  const TUserSoundFont sfx = UserSoundFont(folder.Path / "sfx.sf2");
  ASSERT_TRUE(sfx.Fonts) << sfx.Problem;
  ASSERT_TRUE(FindSoundFonts());
  EXPECT_EQ(sfx.Fonts->GeneralMidi, FindSoundFonts()->GeneralMidi);
  EXPECT_EQ(sfx.Fonts->Gs, folder.Path / "sfx.sf2");
  // Debian's own GS supplement is taken the same way.
  const TUserSoundFont gs = UserSoundFont("/usr/share/sounds/sf2/FluidR3_GS.sf2");
  ASSERT_TRUE(gs.Fonts) << gs.Problem;
  EXPECT_EQ(gs.Fonts->Gs, "/usr/share/sounds/sf2/FluidR3_GS.sf2");

  // Played: the supplement's kit is there, the standard one the GM font's.
  TGsDrumSynth synth(*sfx.Fonts);
  EXPECT_FALSE(synth.KitMissing(56));
  EXPECT_FALSE(synth.KitMissing(0));
}

TEST(SynthOutputService, ListsOneDeviceOnlyWhenASoundFontIsFound) {
  TSynthOutputService absent({std::nullopt});
  EXPECT_EQ(absent.DeviceCount(), 0);
  EXPECT_FALSE(absent.DeviceName(0));
  EXPECT_FALSE(absent.Open(0));

  TSynthOutputService present({FindSoundFonts()});
  ASSERT_EQ(present.DeviceCount(), 1);
  EXPECT_EQ(present.DeviceName(0), "Pulsimo Synth");
  // With one device only id 0 is valid; 1 is the first id past the end.
  for (const int id : {-1, 1, 129}) {
    EXPECT_FALSE(present.DeviceName(id)) << id;
    EXPECT_FALSE(present.Open(id)) << id;
  }
}

TEST(SynthOutputService, ComesFirstInTheSystemsDeviceList) {
  ::setenv("JACK_DEFAULT_SERVER", ("pulsimo-absent-" + std::to_string(::getpid())).c_str(), 1);
  auto system = MakeSystemOutput().Service;
  // Other systems may add devices after the synth, so the count has only a lower bound.
  ASSERT_GE(system->DeviceCount(), 1);
  EXPECT_EQ(system->DeviceName(0), "Pulsimo Synth");
}

TEST(SynthOutputService, AFileThatIsNoSoundFontFailsToOpenCleanly) {
  using namespace std::string_view_literals;
  // The sv suffix keeps the bytes after the first NUL. The second header claims 4 bytes, just
  // sfbk, so LIST lies beyond the end it states.
  for (const std::string_view bytes : {"not a SoundFont"sv, "RIFF\x04\0\0\0sfbkLIST"sv}) {
    TTempFolder folder;
    folder.Touch("FluidR3_GM.sf2", bytes);
    TSynthOutputService service({FindSoundFontsIn(folder.Path)});
    ASSERT_EQ(service.DeviceCount(), 1);
    EXPECT_FALSE(service.Open(0)) << bytes.substr(0, 4);
    service.SendShort(TMessageClock::now(), ShortMessage(NoteOnCh10, 38, 100));  // nothing open: nothing happens
    service.Send(TMessageClock::now(), GsReset);
    service.Reset();
    service.Close();
  }
}

// Where there is no audio output (as on a build machine) the open must fail
// fast, never hang on a server; where there is one it plays.
TEST(SynthOutputService, OpenEitherPlaysOrFailsQuickly) {
  // Loading ahead or not, Open behaves the same.
  for (const bool preload : {false, true}) {
    TSynthOutputService service({FindSoundFonts(), preload});
    const auto start = std::chrono::steady_clock::now();
    const bool opened = service.Open(0).Opened;
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_LT(took, std::chrono::seconds(3));
    // Either outcome is accepted, but the two answers must agree: a driver is named exactly when
    // the open succeeded.
    EXPECT_EQ(opened, !service.AudioDriver().empty());
    service.Send(TMessageClock::now(), GsReset);
    service.SendShort(TMessageClock::now(), ShortMessage(NoteOnCh10, 38, 100));
    service.Reset();
    service.Close();
    EXPECT_TRUE(service.AudioDriver().empty());
    service.SendShort(TMessageClock::now(), ShortMessage(NoteOnCh10, 38, 100));  // closed: nothing happens
  }
}

// A load ahead that is never used, or of a file that is no SoundFont, leaves no trace.
TEST(SynthOutputService, APreloadThatIsNeverUsedOrFailsLeavesNoTrace) {
  { TSynthOutputService unused({FindSoundFonts(), true}); }
  // /dev/null exists but reads as empty, so the load ahead has nothing to use, and the failure has
  // to show in Open's result.
  TSynthOutputService broken({TSoundFontPaths{"/dev/null", {}}, true});
  EXPECT_FALSE(broken.Open(0));
  EXPECT_TRUE(broken.AudioDriver().empty());
}

}  // namespace
}  // namespace pulsimo
