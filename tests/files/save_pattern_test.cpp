// SPDX-License-Identifier: GPL-3.0-or-later
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "core/default_drum_params.h"
#include "files/pattern_file.h"
#include "tests/files/scratch_dir.h"

namespace pulsimo {
namespace {

using testing_files::ReadBytes;
using testing_files::TScratchDir;
using testing_files::WriteBytes;
using Names = std::vector<std::string>;

// Saves a small pattern to real files and checks that a save either replaces the target wholly or
// leaves it as it was, with nothing extra in the folder. The fixture gives each test a fresh
// folder, a path in it and a pattern with one step set. Tests of failures go through FailingSave,
// which hands back the error text for comparison.
class SavePatternTest : public ::testing::Test {
 protected:
  SavePatternTest() {
    ChooseInstrument(pattern, 0, 1);
    pattern.SetStep(0, 0, true);
  }

  // Saves, expecting a failure; returns its text.
  std::string FailingSave(const std::filesystem::path& target) {
    return testing_files::FailureText([&] { SavePattern(pattern, target); }, "the save of " + target.string());
  }

  // Must stay above file, whose initial value is built from it: members are initialised in the
  // order of declaration.
  TScratchDir dir;
  std::filesystem::path file = dir / "song.dat";
  TDrumPattern pattern;
};

TEST_F(SavePatternTest, ReplacesALongerFileWholly) {
  WriteBytes(file, std::string(10000, 'x'));
  SavePattern(pattern, file);
  EXPECT_EQ(ReadBytes(file), FormatPattern(pattern));
  EXPECT_EQ(dir.Names(), Names{"song.dat"}) << "nothing left beside it";
}

TEST_F(SavePatternTest, IntoAMissingDirectoryNamesTheFileAndTheReason) {
  const auto target = dir / "no such folder" / "song.dat";
  const std::string text = FailingSave(target);
  EXPECT_EQ(text, "Cannot save the file \"" + target.string() + "\": The path cannot be found");
  EXPECT_EQ(ErrorReportText(text), text + ".");
  // The missing folder is not made by the attempt either.
  EXPECT_EQ(dir.Names(), Names{});
}

// A write that fails half way (the file-size limit stands in for a full disk)
// leaves the old file as it was, byte for byte.
TEST_F(SavePatternTest, AFailedWriteKeepsTheOldFile) {
  const std::string old = "the user's old pattern\r\n";
  WriteBytes(file, old);

  std::string text;
  {
    const testing_files::TFileSizeLimit limit(100);
    ASSERT_TRUE(limit.Set());
    text = FailingSave(file);
  }

  EXPECT_NE(text.find("\"" + file.string() + "\": The file is too large"), std::string::npos) << text;
  EXPECT_EQ(ReadBytes(file), old);
  EXPECT_EQ(dir.Names(), Names{"song.dat"});
}

TEST_F(SavePatternTest, AFailedRenameLeavesNothingBehind) {
  const auto target = dir / "folder.dat";
  // A file cannot be renamed over a folder, so this save has to fail. The file inside shows that
  // the folder was not cleared to make room.
  std::filesystem::create_directory(target);
  WriteBytes(target / "inside", "kept");
  FailingSave(target);
  EXPECT_EQ(ReadBytes(target / "inside"), "kept");
  EXPECT_EQ(dir.Names(), Names{"folder.dat"});
}

TEST_F(SavePatternTest, KeepsTheFilesPermissionsAndSymbolicLinks) {
  WriteBytes(file, "old");
  ASSERT_EQ(chmod(file.c_str(), 0640), 0);
  const auto link = dir / "link.dat";
  // The link holds a bare name, which is resolved from the link's own folder and not from the
  // working directory.
  std::filesystem::create_symlink("song.dat", link);

  SavePattern(pattern, link);
  EXPECT_TRUE(std::filesystem::is_symlink(link));
  EXPECT_EQ(ReadBytes(file), FormatPattern(pattern));
  struct stat st {};
  ASSERT_EQ(stat(file.c_str(), &st), 0);
  // The mask drops the file type and keeps the permission bits.
  EXPECT_EQ(st.st_mode & 07777, 0640U);
}

TEST_F(SavePatternTest, AReadOnlyFileIsNotReplaced) {
  if (geteuid() == 0) GTEST_SKIP() << "root may write any file";
  WriteBytes(file, "old");
  ASSERT_EQ(chmod(file.c_str(), 0444), 0);
  // On POSIX systems a rename asks for write permission on the folder, not on the file replaced,
  // so the file's own mode has to be respected separately.
  EXPECT_NE(FailingSave(file).find("Access is denied"), std::string::npos);
  EXPECT_EQ(ReadBytes(file), "old");
}

}  // namespace
}  // namespace pulsimo
