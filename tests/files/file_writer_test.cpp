// SPDX-License-Identifier: GPL-3.0-or-later
// What the one file writer does with each kind of thing a save can meet.
#include "files/file_writer.h"

#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <functional>

#include "tests/files/scratch_dir.h"

namespace pulsimo {
namespace {

using testing_files::ReadBytes;
using testing_files::TScratchDir;
using testing_files::WriteBytes;
using Names = std::vector<std::string>;

// Thirteen bytes, shorter than the 46-byte old content used below, so an in-place write that did
// not trim would leave a tail of the old bytes. The CR LF has to come back byte for byte.
const std::string NewContent = "new content\r\n";

// Looks with lstat, so a link is described itself and not its target. A failed look is recorded as
// a test failure but does not end the test: the caller then gets a zeroed struct.
struct stat StatOf(const std::filesystem::path& path) {
  struct stat st {};
  EXPECT_EQ(lstat(path.c_str(), &st), 0) << path << ": " << std::strerror(errno);
  return st;
}

// For saves that should be refused: the text returned is compared whole with CannotSaveFileText,
// so both the path named and the reason count.
std::string FailingReplace(const std::filesystem::path& file) {
  return testing_files::FailureText([&] { ReplaceFileContents(file, NewContent); }, "the save of " + file.string());
}

// A pid that belonged to a process that has ended.
pid_t DeadPid() {
  const pid_t pid = fork();
  // _exit ends the child at once, without running the exit handlers or flushing the stdio buffers
  // it copied from the test process.
  if (pid == 0) _exit(0);
  // Until it is waited for, an ended child remains as a zombie and its pid still counts as
  // existing.
  waitpid(pid, nullptr, 0);
  return pid;
}

TEST(FileWriter, ARegularFileIsReplacedThroughANewFileBesideIt) {
  TScratchDir dir;
  const auto file = dir / "song.dat";
  WriteBytes(file, "an old content that is longer than the new one");
  // Set explicitly, so the check of the mode below does not rest on the umask the file was made
  // under.
  ASSERT_EQ(chmod(file.c_str(), 0640), 0);
  const ino_t before = StatOf(file).st_ino;

  ReplaceFileContents(file, NewContent);
  EXPECT_EQ(ReadBytes(file), NewContent);
  EXPECT_NE(StatOf(file).st_ino, before) << "renamed over, never written in place";
  // The mask drops the file type bits and keeps the permission, set-id and sticky bits.
  EXPECT_EQ(StatOf(file).st_mode & 07777, 0640U);
  EXPECT_EQ(dir.Names(), Names{"song.dat"});
}

TEST(FileWriter, AFileWithOtherNamesIsWrittenInPlaceSoEveryNameSeesIt) {
  TScratchDir dir;
  const auto file = dir / "song.dat", other = dir / "other name.dat";
  WriteBytes(file, "an old content that is longer than the new one");
  // A hard link: both names lead to one inode. Renaming a new file over one name would leave the
  // other with the old content, hence the checks for the same inode and a link count still at 2.
  ASSERT_EQ(link(file.c_str(), other.c_str()), 0);
  const ino_t before = StatOf(file).st_ino;

  ReplaceFileContents(file, NewContent);
  EXPECT_EQ(ReadBytes(file), NewContent);
  EXPECT_EQ(ReadBytes(other), NewContent) << "trimmed to the new size, too";
  EXPECT_EQ(StatOf(file).st_ino, before);
  EXPECT_EQ(StatOf(file).st_nlink, 2U);
}

TEST(FileWriter, AnotherUsersFileKeepsItsOwner) {
  if (geteuid() != 0) GTEST_SKIP() << "only root can give a file to another user here";
  TScratchDir dir;
  const auto file = dir / "song.dat";
  WriteBytes(file, "old");
  ASSERT_EQ(chown(file.c_str(), 65534, 65534), 0);

  // Only the outcome is pinned here: content, owner and no leftover file. Whether the inode stays
  // the same is not checked.
  ReplaceFileContents(file, NewContent);
  EXPECT_EQ(ReadBytes(file), NewContent);
  EXPECT_EQ(StatOf(file).st_uid, 65534U);
  EXPECT_EQ(dir.Names(), Names{"song.dat"});
}

TEST(FileWriter, AWritableFileInAFolderThatTakesNoNewFile) {
  if (geteuid() == 0) GTEST_SKIP() << "root may make files in any folder";
  TScratchDir dir;
  const auto folder = dir / "locked";
  std::filesystem::create_directory(folder);
  const auto file = folder / "song.dat";
  WriteBytes(file, "old");
  // Without write permission on the folder no file can be made in it or renamed over another,
  // while song.dat itself can still be opened for writing.
  ASSERT_EQ(chmod(folder.c_str(), 0555), 0);

  ReplaceFileContents(file, NewContent);
  // Removing song.dat from the folder later needs this permission back.
  chmod(folder.c_str(), 0755);
  EXPECT_EQ(ReadBytes(file), NewContent);
}

TEST(FileWriter, LinksAreFollowedAndStay) {
  TScratchDir dir;
  const auto file = dir / "song.dat";
  WriteBytes(file, "old");
  // The first link is relative and the second absolute, so the save passes through both kinds:
  // "link to link.dat", then link.dat, then song.dat.
  std::filesystem::create_symlink("song.dat", dir / "link.dat");
  std::filesystem::create_symlink(dir / "link.dat", dir / "link to link.dat");

  ReplaceFileContents(dir / "link to link.dat", NewContent);
  EXPECT_EQ(ReadBytes(file), NewContent);
  EXPECT_TRUE(std::filesystem::is_symlink(dir / "link.dat"));
  EXPECT_TRUE(std::filesystem::is_symlink(dir / "link to link.dat"));

  // A dangling link makes its target.
  std::filesystem::create_symlink("sub/made.dat", dir / "dangling.dat");
  // The folder exists by the time of the save, but made.dat does not. The relative target counts
  // from the link's own folder, not from the working directory.
  std::filesystem::create_directory(dir / "sub");
  ReplaceFileContents(dir / "dangling.dat", NewContent);
  EXPECT_TRUE(std::filesystem::is_symlink(dir / "dangling.dat"));
  EXPECT_EQ(ReadBytes(dir / "sub" / "made.dat"), NewContent);
}

TEST(FileWriter, ALinkLoopIsRefusedWithTheSystemsReason) {
  TScratchDir dir;
  std::filesystem::create_symlink("b.dat", dir / "a.dat");
  std::filesystem::create_symlink("a.dat", dir / "b.dat");
  const std::string text = FailingReplace(dir / "a.dat");
  EXPECT_EQ(text, CannotSaveFileText(dir / "a.dat", "Too many symbolic links"));
  EXPECT_TRUE(std::filesystem::is_symlink(dir / "a.dat"));
  EXPECT_TRUE(std::filesystem::is_symlink(dir / "b.dat"));
  // The two links alone: a refused save leaves no temp behind.
  EXPECT_EQ(dir.Names().size(), 2U);
}

// Things that are no regular file are refused and stay what they were, also
// when reached through a link; none is opened for writing.
TEST(FileWriter, WhatIsNoRegularFileIsRefusedAndKept) {
  TScratchDir dir;
  // Each row makes one kind of thing at the path given, and names the type it must still have
  // after the refusal and the reason expected.
  const struct {
    const char* name;
    std::function<void(const std::filesystem::path&)> make;
    mode_t type;
    const char* reason;
  } cases[] = {
      {"pipe", [](const auto& p) { ASSERT_EQ(mkfifo(p.c_str(), 0644), 0); }, S_IFIFO, NotARegularFileText()},
      {"device",
       [](const auto& p) {
         if (mknod(p.c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0) GTEST_SKIP() << "no mknod here";
       },
       S_IFCHR, NotARegularFileText()},
      {"socket",
       [](const auto& p) {
         const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
         sockaddr_un address{};
         address.sun_family = AF_UNIX;
         // The address starts zeroed and the copy stops one byte short, so the path stays
         // terminated.
         std::strncpy(address.sun_path, p.c_str(), sizeof address.sun_path - 1);
         // Binding is what creates the socket's entry in the folder; it stays there after the
         // descriptor is closed.
         ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
         close(fd);
       },
       S_IFSOCK, NotARegularFileText()},
      {"folder", [](const auto& p) { std::filesystem::create_directory(p); }, S_IFDIR, "A folder cannot be written to"},
  };
  for (const auto& c : cases) {
    const auto target = dir / c.name;
    c.make(target);
    // A skip inside make returns only from that lambda, so the test has to ask here and leave
    // before it looks at a target that was never made.
    if (::testing::Test::IsSkipped()) return;
    const auto link = dir / (std::string(c.name) + " link");
    std::filesystem::create_symlink(target, link);
    for (const auto& path : {target, link}) {
      // The text names the path the caller gave: for the link, the link's path and not its
      // target's.
      EXPECT_EQ(FailingReplace(path), CannotSaveFileText(path, c.reason)) << c.name;
      EXPECT_EQ(StatOf(target).st_mode & S_IFMT, c.type) << c.name;
    }
  }
  // Four things and a link to each.
  EXPECT_EQ(dir.Names().size(), 8U) << "nothing left beside them";
}

TEST(FileWriter, StaleTempsOfAGoneWriterAreRemoved) {
  TScratchDir dir;
  const auto file = dir / "song.dat";
  WriteBytes(file, "old");
  const std::string stale = ".song.dat." + std::to_string(DeadPid()) + ".0.tmp";
  // The parent process is still running, so a temp carrying its pid may be in use and has to stay.
  const std::string live = ".song.dat." + std::to_string(getppid()) + ".0.tmp";
  // Its writer is gone too, but this form of name carries no program mark, and a save of song.dat
  // clears such temps only for song.dat.
  const std::string other = ".other.dat." + std::to_string(DeadPid()) + ".0.tmp";
  for (const auto& name : {stale, live, other}) WriteBytes(dir / name, "half");

  ReplaceFileContents(file, NewContent);
  Names names = dir.Names();
  // A folder lists its names in no set order, so both lists are sorted before they are compared.
  std::sort(names.begin(), names.end());
  Names expected = {live, other, "song.dat"};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(names, expected);
}

TEST(FileWriter, OurStaleTempsOfAnyNameInTheFolderAreRemoved) {
  // A render killed half way leaves its temp; the next write in that folder removes it.
  TScratchDir dir;
  // With "pulsimo-" before the pid, the temp is removed though it belongs to long.wav and the save
  // is of song.dat.
  const std::string killed = ".long.wav.pulsimo-" + std::to_string(DeadPid()) + ".0.tmp";
  const std::string running = ".long.wav.pulsimo-" + std::to_string(getppid()) + ".0.tmp";
  WriteBytes(dir / killed, "half");
  WriteBytes(dir / running, "half");
  ReplaceFileContents(dir / "song.dat", NewContent);
  Names names = dir.Names();
  std::sort(names.begin(), names.end());
  Names expected = {running, "song.dat"};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(names, expected);
}

TEST(FileWriter, AnyNameTheFileSystemTakesIsWritten) {
  TScratchDir dir;
  // Linux file systems commonly stop at 255 bytes a name. A temp named as in the test above adds
  // 16 bytes and the pid: with five digits, a 255-byte name would grow to 276, too long to create.
  for (const std::size_t length : {220u, 221u, 232u, 255u}) {
    const auto file = dir / std::string(length, 'n');
    ReplaceFileContents(file, "new");
    // The first save makes the file, the second meets an existing one; both have to cope with the
    // length.
    ReplaceFileContents(file, "newer");
    EXPECT_EQ(ReadBytes(file), "newer") << length;
  }
  EXPECT_EQ(dir.Names().size(), 4u) << "nothing left beside them";
}

TEST(FileWriter, NothingChangesWithoutCommit) {
  TScratchDir dir;
  const auto file = dir / "song.dat";
  WriteBytes(file, "old");
  {
    // The inner block destroys the writer before the checks, so they also see what its destructor
    // leaves behind.
    TFileWriter writer(file);
    writer.Out() << "half of it";
  }
  EXPECT_EQ(ReadBytes(file), "old");
  EXPECT_EQ(dir.Names(), Names{"song.dat"});
}

// A small file system of the test's own, filled up: the old file survives a
// replace, and an in-place write reports the disk's reason.
TEST(FileWriter, AFullDisk) {
  TScratchDir dir;
  const auto disk = dir / "disk";
  std::filesystem::create_directory(disk);
  if (mount("tmpfs", disk.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=64k") != 0)
    GTEST_SKIP() << "cannot mount a small tmpfs here: " << std::strerror(errno);
  const auto single = disk / "single.dat", file = disk / "song.dat", other = disk / "other.dat",
             foreign = disk / "foreign.wav";
  std::string old(10000, 'o');
  // Every 97th byte gets a letter that depends on its place, such as 't' at 97 (97 % 26 = 19), so
  // bytes that moved or were lost show up in the comparison.
  for (std::size_t i = 0; i < old.size(); i += 97) old[i] = static_cast<char>('a' + i % 26);
  WriteBytes(single, old);
  WriteBytes(file, old);
  ASSERT_EQ(link(file.c_str(), other.c_str()), 0);
  WriteBytes(foreign, old);
  ASSERT_EQ(chown(foreign.c_str(), geteuid() + 4242, getegid()), 0);  // another user's: written in place
  // With 4 KiB pages the disk holds 16. The three files of 10000 bytes take 3 each and the filler
  // 6, which leaves one free; the hard link takes none. The 30000 bytes of big need 8 pages, or 5
  // more when written over an old file, so neither way fits.
  WriteBytes(disk / "filler", std::string(24000, 'f'));
  const std::string big(30000, 'n');

  const auto failure = [&](const std::filesystem::path& path) {
    try {
      ReplaceFileContents(path, big);
    } catch (const std::runtime_error& e) {
      return std::string(e.what());
    }
    // A save that wrongly succeeds gives this text, which matches no expected message.
    return std::string("no failure");
  };
  EXPECT_EQ(failure(single), CannotSaveFileText(single, "There is not enough space on the disk"));
  EXPECT_EQ(ReadBytes(single), old);
  EXPECT_EQ(failure(disk / "fresh.dat"),
            CannotSaveFileText(disk / "fresh.dat", "There is not enough space on the disk"));
  // A name that did not exist before must not appear as an empty or partial file.
  EXPECT_FALSE(std::filesystem::exists(disk / "fresh.dat"));
  // In place it can grow only into what is free: the reason comes with it,
  // and every name still sees the old content whole, owner and links kept.
  EXPECT_EQ(failure(file), CannotSaveFileText(file, "There is not enough space on the disk"));
  EXPECT_EQ(ReadBytes(file), old);
  EXPECT_EQ(ReadBytes(other), old);
  EXPECT_EQ(failure(foreign), CannotSaveFileText(foreign, "There is not enough space on the disk"));
  EXPECT_EQ(ReadBytes(foreign), old);
  struct stat st {};
  ASSERT_EQ(stat(foreign.c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, geteuid() + 4242);
  EXPECT_EQ(st.st_size, static_cast<off_t>(old.size()));
  // A content that fits is written in place.
  ReplaceFileContents(other, "new");
  // Written through other and read through file: the two names still share one inode after the
  // failed attempt.
  EXPECT_EQ(ReadBytes(file), "new");
  // Detaches the disk from the folder tree at once, even if something on it were still in use, so
  // the scratch folder is an ordinary one again.
  umount2(disk.c_str(), MNT_DETACH);
}

}  // namespace
}  // namespace pulsimo
