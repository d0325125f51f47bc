// SPDX-License-Identifier: GPL-3.0-or-later
// Readers that nothing can stall: a pipe with a silent writer, a device, a
// file far too long are each treated as a file that cannot be read, at once.
#include "files/read_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <chrono>

#include "files/pattern_file.h"
#include "files/settings_file.h"
#include "tests/files/scratch_dir.h"

namespace pulsimo {
namespace {

using TRecordingBoxes = testing::TFakeBoxes;
using testing_files::TScratchDir;
using testing_files::WriteBytes;

// Checks ReadRegularFile and the pattern and settings readers on paths that must yield nothing,
// and on both sides of a size limit. Each reader refuses in its own way: no value, false with one
// message box, or a document in which lookups give their defaults.
const std::string SettingsText = "[dev]\r\nnum=1\r\ngakki=B\r\n";

TEST(ReadRegularFile, ReadsUpToOneByteMoreThanTheLimit) {
  TScratchDir dir;
  WriteBytes(dir / "f", "0123456789");
  EXPECT_EQ(ReadRegularFile(dir / "f", 100), "0123456789");
  // A limit of 4 gives 5 bytes; the extra one lets a caller tell a file that is too long from one
  // that just fits.
  EXPECT_EQ(ReadRegularFile(dir / "f", 4), "01234");
  EXPECT_EQ(ReadRegularFile(dir / "missing", 4), std::nullopt);
}

TEST(ReadRegularFile, PatternsAndSettingsFromWhatIsNoRegularFile) {
  TScratchDir dir;
  const auto pipe = dir / "pipe";
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
  // A writer that holds the pipe open and says nothing.
  const int writer = open(pipe.c_str(), O_RDWR | O_NONBLOCK);
  ASSERT_GE(writer, 0);
  std::vector<std::filesystem::path> paths = {pipe, dir.Path};
  // Making a device node takes privileges, so it joins the list only where mknod succeeds. The
  // link below then leads to it, and otherwise to the folder.
  if (mknod((dir / "zero").c_str(), S_IFCHR | 0666, makedev(1, 5)) == 0) paths.push_back(dir / "zero");
  std::filesystem::create_symlink(paths.back(), dir / "link");
  paths.push_back(dir / "link");

  const auto start = std::chrono::steady_clock::now();
  for (const auto& path : paths) {
    EXPECT_EQ(ReadRegularFile(path, 1 << 20), std::nullopt) << path;
    TDrumPattern pattern;
    // A mark to show that a failed open leaves the pattern untouched.
    pattern.SetTempo("77");
    TRecordingBoxes boxes;
    EXPECT_FALSE(OpenPattern(pattern, path, boxes)) << path;
    EXPECT_EQ(pattern.Tempo(), "77");
    ASSERT_EQ(boxes.Messages.size(), 1u) << path;
    EXPECT_EQ(boxes.Messages[0].substr(0, boxes.Messages[0].find('\n')), CannotOpenFileText()) << path;
    EXPECT_EQ(TSettingsFile::Load(path).ReadString("dev", "gakki", "none"), "none") << path;
  }
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5)) << "nothing waited";
  close(writer);
}

TEST(ReadRegularFile, ASettingsFileFarTooLongReadsAsEmpty) {
  TScratchDir dir;
  // SettingsText has 23 bytes, so this file stays 77 below the limit, while the next one passes it
  // by 23.
  WriteBytes(dir / "fits.ini", SettingsText + std::string(SettingsSizeLimit - 100, ';'));
  EXPECT_EQ(TSettingsFile::Load(dir / "fits.ini").ReadString("dev", "gakki", "none"), "B");
  WriteBytes(dir / "long.ini", SettingsText + std::string(SettingsSizeLimit, ';'));
  EXPECT_EQ(TSettingsFile::Load(dir / "long.ini").ReadString("dev", "gakki", "none"), "none");
}

}  // namespace
}  // namespace pulsimo
