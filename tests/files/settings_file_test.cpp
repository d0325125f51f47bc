// SPDX-License-Identifier: GPL-3.0-or-later
#include "files/settings_file.h"

#include "tests/files/scratch_dir.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <vector>

namespace pulsimo {
namespace {

using testing_files::ReadBytes;

// Exercises an ini-style settings document and the choice of the path it is stored at. The fixture
// gives each test a folder of its own, made before the test body and removed after it. The text
// tests stay in memory: a document is parsed or started empty, changed by key, then its formatted
// text is compared byte for byte. The saving tests go through the folder and compare the bytes on
// disk. The derived fixture also puts back the environment variables its tests change, since those
// belong to the whole process.
class SettingsFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Process id and test name together keep test programs running at the same time out of each
    // other's folders.
    Folder = std::filesystem::temp_directory_path() / ("pulsimo-settings-" + std::to_string(::getpid()) + "-" +
                                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Process ids come round again, so a folder left by a killed run could otherwise lend its
    // files to this test.
    std::filesystem::remove_all(Folder);
    std::filesystem::create_directories(Folder);
  }
  void TearDown() override { std::filesystem::remove_all(Folder); }
  // Sorted, because directory_iterator promises no order and the result is compared as a whole.
  std::vector<std::string> FolderEntries() const {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(Folder)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
  std::filesystem::path Folder;
};

TEST_F(SettingsFileTest, EveryLineIsKeptInItsPlaceAndOnlyAChangedValueWrittenAnew) {
  // The text mixes all three line endings, "\n", "\r\n" and a lone "\r", and its last line has
  // none. Two sections, [Other] and [other], differ only in letter case.
  const std::string text =
      "before=any section\n"
      "; a comment\r\n"
      "[Other]\n"
      "  Colour =  blue  \n"
      "\n"
      "a line without equals\n"
      "empty=\n"
      "   [ DEV ]   \r\n"
      "NUM=3\r\n"
      "gakki= SC-88 Pro \r\n"
      "\tunknown = x = y\r\n"
      "; the next one\r"
      "[other]\n"
      "size=2";
  TSettingsFile doc = TSettingsFile::Parse(text);
  EXPECT_EQ(doc.Format(), text) << "read and written unchanged, byte for byte";

  // Names without regard to letter case, blanks around keys and values gone;
  // nothing before the first section is read.
  EXPECT_EQ(doc.ReadString("dev", "gakki", "none"), "SC-88 Pro");
  EXPECT_EQ(doc.ReadInteger("Dev", "Num", 0), 3);
  EXPECT_EQ(doc.ReadString("OTHER", "colour", ""), "blue");
  // The first equals sign ends the key; later ones belong to the value.
  EXPECT_EQ(doc.ReadString("dev", "unknown", ""), "x = y");
  // "colour" stands in the first [Other] and "size" in the last [other], so a read must look
  // through every section of that name, not stop at the first.
  EXPECT_EQ(doc.ReadString("other", "size", ""), "2");
  EXPECT_EQ(doc.ReadString("", "before", "fallback"), "fallback");
  EXPECT_EQ(doc.ReadString("dev", "missing", "none"), "none");

  // Only the value is replaced: "NUM=3\r\n" becomes "NUM=-1\r\n", with the key's spelling and the
  // line's ending as they were.
  doc.WriteInteger("dev", "num", -1);
  doc.WriteString("dev", "gakki", "SC-88 Pro");  // the same value: the line stays as it was
  doc.WriteString("dev", "added", "1");          // after the section's last key
  doc.WriteString("other", "size", "3");         // a last line without its ending keeps none
  // The new header needs a line of its own, so "size=3" gains "\r\n" here after all. The new
  // section is closed by a blank line.
  doc.WriteString("new", "key", "v");
  EXPECT_EQ(doc.Format(),
            "before=any section\n"
            "; a comment\r\n"
            "[Other]\n"
            "  Colour =  blue  \n"
            "\n"
            "a line without equals\n"
            "empty=\n"
            "   [ DEV ]   \r\n"
            "NUM=-1\r\n"
            "gakki= SC-88 Pro \r\n"
            "\tunknown = x = y\r\n"
            "added=1\r\n"
            "; the next one\r"
            "[other]\n"
            "size=3\r\n"
            "[new]\r\n"
            "key=v\r\n"
            "\r\n");
  EXPECT_EQ(TSettingsFile::Parse(doc.Format()).Format(), doc.Format());

  // A key removed goes with its line; a section left empty goes whole, one with a comment stays.
  doc.Remove("new", "key");
  doc.Remove("dev", "num");
  doc.Remove("dev", "gakki");
  doc.Remove("dev", "unknown");
  doc.Remove("dev", "added");
  // [new] went together with its closing blank line, but "size=3" keeps the ending it gained when
  // that section was added.
  EXPECT_EQ(doc.Format(),
            "before=any section\n"
            "; a comment\r\n"
            "[Other]\n"
            "  Colour =  blue  \n"
            "\n"
            "a line without equals\n"
            "empty=\n"
            "   [ DEV ]   \r\n"
            "; the next one\r"
            "[other]\n"
            "size=3\r\n");
}

TEST_F(SettingsFileTest, TheProgramsSectionInAnEmptyFile) {
  TSettingsFile doc;
  doc.WriteInteger("dev", "num", 0);
  // The second key goes in above the section's closing blank line, not below it.
  doc.WriteString("dev", "gakki", "A");
  EXPECT_EQ(doc.Format(), "[dev]\r\nnum=0\r\ngakki=A\r\n\r\n");
  EXPECT_EQ(TSettingsFile().Format(), "");
}

TEST_F(SettingsFileTest, AValueCannotStartALineOfItsOwn) {
  TSettingsFile doc;
  // The carriage return and the line feed each become one space, hence two spaces in the result.
  // Written as they are, they would make "[lines]" a section header on the next read.
  doc.WriteString("dev", "gakki", "two\r\n[lines]");
  EXPECT_EQ(doc.Format(), "[dev]\r\ngakki=two  [lines]\r\n\r\n");
}

TEST_F(SettingsFileTest, IndexIsReadAsAWholeNumberOrTheDefault) {
  // "$" and "0x" both mark hexadecimal: $1F is 1 * 16 + 15 = 31. One past the largest 32-bit value
  // gives the default, while the smallest is still read. That one is spelled -2147483647 - 1
  // because 2147483648 alone does not fit a 32-bit int.
  const std::pair<const char*, std::int32_t> cases[] = {
      {"7", 7},
      {"-1", -1},
      {"+2", 2},
      {"$1F", 31},
      {"0x10", 16},
      {"", 0},
      {"abc", 0},
      {"1.5", 0},
      {"3a", 0},
      {"2147483648", 0},
      {"-2147483648", -2147483647 - 1},
  };
  for (const auto& [value, wanted] : cases) {
    const TSettingsFile doc = TSettingsFile::Parse(std::string("[dev]\nnum=") + value + "\n");
    EXPECT_EQ(doc.ReadInteger("dev", "num", 0), wanted) << value;
  }
}

TEST_F(SettingsFileTest, TrimmingMatchesTheReader) {
  for (const char* name : {"B", "B  ", "  B", "B\t", "\tB \r"}) {
    TSettingsFile doc;
    doc.WriteString("dev", "gakki", name);
    // A name that went through the file equals its trimmed form, not the name as given: "B  "
    // comes back as "B".
    EXPECT_EQ(TSettingsFile::Parse(doc.Format()).ReadString("dev", "gakki", ""), TrimSettingsText(name)) << name;
  }
  // Bytes of UTF-8 text are not blanks.
  EXPECT_EQ(TrimSettingsText(" 音源 "), "音源");
}

TEST_F(SettingsFileTest, SaveAndLoad) {
  const auto path = Folder / "sub" / "pulsimo.ini";  // the folder is made
  TSettingsFile doc;
  doc.WriteString("dev", "gakki", "A");
  doc.Save(path);
  EXPECT_EQ(ReadBytes(path), "[dev]\r\ngakki=A\r\n\r\n");
  EXPECT_EQ(TSettingsFile::Load(path).ReadString("dev", "gakki", ""), "A");

  // Missing and unreadable files are empty documents.
  EXPECT_EQ(TSettingsFile::Load(Folder / "missing.ini").Format(), "");
  // A directory serves as the unreadable file; unlike a file without read permission, it cannot be
  // read by root either.
  EXPECT_EQ(TSettingsFile::Load(Folder).Format(), "");
}

TEST_F(SettingsFileTest, AFailedWriteLeavesTheOldFileWholeAndNothingBeside) {
  const auto path = Folder / "pulsimo.ini";
  const std::string old = "[dev]\r\nnum=1\r\ngakki=old\r\n\r\n";
  // The unnamed stream closes at the end of this statement, so the old bytes are on disk before
  // Load reads them.
  std::ofstream(path, std::ios::binary) << old;

  TSettingsFile doc = TSettingsFile::Load(path);
  doc.WriteString("dev", "gakki", std::string(4096, 'x'));

  // The disk "fills" after 100 bytes of the new file.
  std::string error;
  {
    // The limit holds for the whole process, so the inner block lifts it before the checks below
    // run. The old file, 27 bytes, is under it; the new one, with its value of 4096, is far over.
    const testing_files::TFileSizeLimit limit(100);
    ASSERT_TRUE(limit.Set());
    try {
      doc.Save(path);
    } catch (const std::runtime_error& e) {
      error = e.what();
    }
  }

  // This also fails when Save does not throw: the error text is then empty and the path is not
  // found in it.
  EXPECT_NE(error.find(path.string()), std::string::npos) << error;
  EXPECT_EQ(ReadBytes(path), old);
  // No half-written temporary file may stay in the folder either.
  EXPECT_EQ(FolderEntries(), std::vector<std::string>{"pulsimo.ini"});
}

class SettingsFilePathTest : public SettingsFileTest {
 protected:
  void SetUp() override {
    SettingsFileTest::SetUp();
    for (const char* name : {"XDG_CONFIG_HOME", "HOME"}) {
      const char* v = std::getenv(name);
      // The value is copied, since a later setenv may invalidate getenv's pointer. A variable that
      // was not set is kept as nullopt, so that TearDown unsets it instead of leaving it empty.
      Saved.emplace_back(name, v ? std::optional<std::string>(v) : std::nullopt);
    }
  }
  void TearDown() override {
    for (const auto& [name, value] : Saved) {
      if (value)
        setenv(name.c_str(), value->c_str(), 1);
      else
        unsetenv(name.c_str());
    }
    SettingsFileTest::TearDown();
  }
  std::vector<std::pair<std::string, std::optional<std::string>>> Saved;
};

TEST_F(SettingsFilePathTest, BesideTheProgramWhereThatFolderCanBeWritten) {
  // Only the last extension is replaced. A leading dot counts as one too, unlike in
  // std::filesystem, where ".pulsimo" has no extension and would become ".pulsimo.ini".
  const std::pair<const char*, const char*> cases[] = {
      {"pulsimo", "pulsimo.ini"},
      {"pulsimo.exe", "pulsimo.ini"},
      {"pulsimo.1.2", "pulsimo.1.ini"},
      {".pulsimo", ".ini"},
  };
  for (const auto& [exe, ini] : cases) EXPECT_EQ(SettingsFilePath(Folder / exe), Folder / ini) << exe;
  // A dot in a folder's name is not the file's extension.
  std::filesystem::create_directories(Folder / "v1.2");
  EXPECT_EQ(SettingsFilePath(Folder / "v1.2" / "pulsimo"), Folder / "v1.2" / "pulsimo.ini");
}

TEST_F(SettingsFilePathTest, InTheUsersConfigurationFolderOtherwise) {
  // A folder that does not exist cannot be written.
  const auto exe = Folder / "system" / "bin" / "pulsimo";
  setenv("XDG_CONFIG_HOME", (Folder / "config").c_str(), 1);
  EXPECT_EQ(SettingsFilePath(exe), Folder / "config" / "pulsimo" / "pulsimo.ini");

  setenv("HOME", (Folder / "home").c_str(), 1);
  unsetenv("XDG_CONFIG_HOME");
  EXPECT_EQ(SettingsFilePath(exe), Folder / "home" / ".config" / "pulsimo" / "pulsimo.ini");
  // A relative XDG_CONFIG_HOME is passed over as if unset; otherwise the file's place would depend
  // on the current directory.
  setenv("XDG_CONFIG_HOME", "relative/config", 1);
  EXPECT_EQ(SettingsFilePath(exe), Folder / "home" / ".config" / "pulsimo" / "pulsimo.ini");

  // A settings file that is already there is used where it is.
  std::filesystem::create_directories(exe.parent_path());
  std::ofstream(Folder / "system" / "bin" / "pulsimo.ini") << "[dev]\n";
  // Root may write regardless of permission bits, so removing them would prove nothing there. For
  // other users the folder is now closed to writing, and only the existing file can lead to the
  // path expected below.
  if (::geteuid() != 0) {
    std::filesystem::permissions(exe.parent_path(), std::filesystem::perms::owner_write,
                                 std::filesystem::perm_options::remove);
  }
  EXPECT_EQ(SettingsFilePath(exe), Folder / "system" / "bin" / "pulsimo.ini");
  // Without the write permission back, TearDown could not delete the file inside this folder.
  std::filesystem::permissions(exe.parent_path(), std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::add);

  // Where the user's folder does not exist yet, saving makes it.
  const auto path = Folder / "home" / ".config" / "pulsimo" / "pulsimo.ini";
  TSettingsFile().Save(path);
  EXPECT_TRUE(std::filesystem::exists(path));
}

}  // namespace
}  // namespace pulsimo
