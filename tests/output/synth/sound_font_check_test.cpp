// SPDX-License-Identifier: GPL-3.0-or-later
#include "output/synth/sound_font_check.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <chrono>
#include <fstream>

#include "output/synth/gs_drum_synth.h"
#include "tests/files/scratch_dir.h"
#include "tests/output/synth/sound_font_files.h"

namespace pulsimo {
namespace {

using testing_files::TScratchDir;
using testing_files::WriteBytes;

long PeakKilobytes() {
  rusage usage{};
  // ru_maxrss is the process's high-water mark, in kilobytes on Linux, and it never falls. The
  // difference of two calls therefore shows only growth beyond the earlier peak, not memory taken
  // and freed below it.
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

TEST(SoundFontCheck, RefusesWhatFluidSynthShouldNotBeGiven) {
  TScratchDir dir;
  testing::WriteSoundFont(dir / "good.sf2");
  // The length is given because the bytes hold NULs. The RIFF size of 4 covers just the form type,
  // so no chunk follows.
  WriteBytes(dir / "header.sf2", std::string_view("RIFF\4\0\0\0sfbk", 12));
  // The size field reads 0x100000, little-endian; with the 8 bytes before the body that makes the
  // 0x100008 bytes of the resize. The length is thus consistent, and only the zeroed chunks can
  // give the file away.
  std::string zeros("RIFF\0\0\x10\0sfbk", 12);
  zeros.resize(0x100008, '\0');
  WriteBytes(dir / "zeros.sf2", zeros);
  WriteBytes(dir / "wave.wav", std::string_view("RIFF\4\0\0\0WAVE", 12));
  std::filesystem::create_directory(dir / "folder.sf2");
  // A link may be made before its target exists, so the two can point at each other.
  std::filesystem::create_symlink(dir / "loop2.sf2", dir / "loop1.sf2");
  std::filesystem::create_symlink(dir / "loop1.sf2", dir / "loop2.sf2");
  // One sample of 2.1 G frames in a sample chunk that is all hole.
  testing::WriteSoundFont(dir / "sparse.sf2", {.Frames = 2'100'000'000, .SampleChunkBytes = 4'200'000'100});
  // Three samples that ask three times what the chunk holds.
  testing::WriteSoundFont(
      dir / "three.sf2",
      {.Frames = 500'000'000, .SampleChunkBytes = 1'000'000'100, .MoreSamples = {{0, 500'000'000}, {0, 500'000'000}}});
  // 3 samples x 500,000,000 frames x 2 bytes = 3,000,000,000. The file's size is asked for at run
  // time, as the headers add to the chunk's 1,000,000,100 bytes.
  const std::string threeText = "Its samples would need 3000000000 bytes of memory, more than the file's " +
                                std::to_string(std::filesystem::file_size(dir / "three.sf2")) + " bytes";
  // Two samples of 1 M frames in 4 MB: a little more than the file holds.
  testing::WriteSoundFont(dir / "just.sf2",
                          {.Frames = 1'048'576, .SampleChunkBytes = 4'190'000, .MoreSamples = {{0, 1'048'576}}});
  // 2 x 1,048,576 x 2 = 4,194,304 bytes, some 4,300 more than the chunk; the headers add only a
  // few hundred.
  const std::string justText = "Its samples would need 4194304 bytes of memory, more than the file's " +
                               std::to_string(std::filesystem::file_size(dir / "just.sf2")) + " bytes";
  // Within what the file claims, but more than the synth takes in all.
  testing::WriteSoundFont(dir / "huge.sf2", {.Frames = 600'000'000, .SampleChunkBytes = 1'300'000'000});

  // Megabytes in the texts are 1,048,576 bytes, rounded up: huge.sf2 needs 1,200,000,000 bytes,
  // 1144.4 MB, told as 1145. The c_str() entries borrow from the strings above, which must outlive
  // the table.
  const struct {
    const char* File;
    const char* Problem;  // nullptr: usable
  } cases[] = {
      {"good.sf2", nullptr},
      {"missing.sf2", "The file does not exist"},
      {"loop1.sf2", "Too many symbolic links"},
      {"folder.sf2", "Not a regular file"},
      {"header.sf2", "The SoundFont is damaged or cut short"},
      {"zeros.sf2", "The SoundFont is damaged or cut short"},
      {"wave.wav", "Not a SoundFont file"},
      {"sparse.sf2", "Its samples would need 4006 MB of memory, more than 1024 MB"},
      {"three.sf2", threeText.c_str()},
      {"just.sf2", justText.c_str()},
      {"huge.sf2", "Its samples would need 1145 MB of memory, more than 1024 MB"},
  };
  // Taken after the files are written, so that building them does not count.
  const long before = PeakKilobytes();
  const auto start = std::chrono::steady_clock::now();
  for (const auto& c : cases) {
    const std::optional<std::string> problem = SoundFontProblem(dir / c.File);
    if (!c.Problem)
      EXPECT_FALSE(problem) << c.File << ": " << problem.value_or("");
    else
      EXPECT_EQ(problem.value_or("(none)"), c.Problem) << c.File;
  }
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5)) << "the checks read little";
  // In kilobytes, so 50 MB: loading the sample data of any of the big sparse files would exceed
  // it.
  EXPECT_LT(PeakKilobytes() - before, 50 * 1024) << "the checks take no memory to speak of";
  // The installed fonts pass.
  for (const char* installed : {"/usr/share/sounds/sf2/FluidR3_GM.sf2", "/usr/share/sounds/sf2/FluidR3_GS.sf2"})
    EXPECT_FALSE(SoundFontProblem(installed)) << installed;
}

TEST(SoundFontCheck, AFontThatPassesButFluidSynthRefusesIsNamedInItsWords) {
  TScratchDir dir;
  testing::WriteSoundFont(dir / "good.sf2");
  // The extra parentheses keep the macro from splitting its argument at the comma inside the
  // braces.
  EXPECT_NO_THROW((TGsDrumSynth{TSoundFontPaths{dir / "good.sf2", {}}})) << "the test's font is a real one";

  // Drops the last byte of two 4-byte bag records, leaving a chunk size of 7.
  testing::WriteSoundFont(dir / "bags.sf2", {.BrokenPresetBags = true});
  // Must hold first, or the load below would not show a refusal that the check lets through.
  ASSERT_FALSE(SoundFontProblem(dir / "bags.sf2"));
  try {
    TGsDrumSynth synth{TSoundFontPaths{dir / "bags.sf2", {}}};
    FAIL() << "FluidSynth took it";
  } catch (const std::runtime_error& e) {
    const std::string text = e.what();
    EXPECT_NE(text.find((dir / "bags.sf2").string()), std::string::npos) << text;
    // The message must carry a specific reason, not this general wording.
    EXPECT_EQ(text.find("FluidSynth cannot load it"), std::string::npos) << "FluidSynth's own reason: " << text;
  }
}

}  // namespace
}  // namespace pulsimo
