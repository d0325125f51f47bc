/*
 * Saves a file by building its replacement beside it and renaming that over the old one, and words
 * the failures in Japanese. ReplaceFileContents resolves a symbolic link, checks an existing
 * target for write access, then writes, flushes, closes and renames in that order. The first errno
 * of these steps is kept, so the temporary file can be unlinked before Fail throws. The settings
 * code builds its own save errors from the same two text functions.
 */
#include "files/replace_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <stdexcept>
#include <system_error>

namespace pulsimo {

namespace fs = std::filesystem;

std::string CannotSaveFileText(const fs::path& file, std::string_view reason) {
  std::string text = "ファイル「" + file.string() + "」を保存できません: ";
  text += reason;
  return text;
}

std::string SystemReasonText(int error) {
  switch (error) {
    case ENOENT: return "指定されたパスが見つかりません";
    case EACCES:
    case EPERM: return "アクセスが拒否されました";
    case EROFS: return "読み取り専用のファイルシステムです";
    case ENOSPC: return "ディスクに十分な空き領域がありません";
    case EDQUOT: return "ディスククォータを超えました";
    case EFBIG: return "ファイルが大きすぎます";
    case EISDIR: return "フォルダーには書き込めません";
    case ENOTDIR: return "パスの途中がフォルダーではありません";
    case ENAMETOOLONG: return "ファイル名が長すぎます";
    case ELOOP: return "シンボリックリンクが多すぎます";
    case EIO: return "入出力エラーが発生しました";
    default: return std::generic_category().message(error);
  }
}

namespace {

[[noreturn]] void Fail(const fs::path& file, int error) {
  throw std::runtime_error(CannotSaveFileText(file, SystemReasonText(error)));
}

// The file a save really replaces: the one a symbolic link names.
fs::path RealTarget(const fs::path& file) {
  std::error_code ec;
  // rename replaces a link itself, not the file it points to, so a link is resolved first; if that
  // fails, the path is used as given.
  if (!fs::is_symlink(fs::symlink_status(file, ec))) return file;
  fs::path real = fs::weakly_canonical(file, ec);
  return ec ? file : real;
}

// Creates a new file, named after the target, in the target's directory.
int CreateBeside(const fs::path& target, fs::path& created) {
  static std::atomic<unsigned> counter{0};
  const fs::path dir = target.has_parent_path() ? target.parent_path() : fs::path(".");
  for (int attempt = 0; attempt < 100; ++attempt) {
    // The process id and the counter keep names apart between processes and threads. A leftover
    // file of the same name gives EEXIST and the next number is tried. For "a.ini" a name looks
    // like ".a.ini.<pid>.0.tmp".
    created = dir / ("." + target.filename().string() + "." + std::to_string(getpid()) + "." +
                     std::to_string(counter++) + ".tmp");
    const int fd = open(created.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    // write may take fewer bytes than asked, so the rest goes round again.
    const ssize_t n = write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

}  // namespace

void ReplaceFileContents(const fs::path& file, std::string_view bytes) {
  const fs::path target = RealTarget(file);

  struct stat old {};
  const bool exists = stat(target.c_str(), &old) == 0;
  // rename needs write permission only on the folder, so without this check a read-only file would
  // be replaced.
  if (exists && access(target.c_str(), W_OK) != 0) Fail(file, errno);

  fs::path temp;
  const int fd = CreateBeside(target, temp);
  if (fd < 0) Fail(file, errno);

  int error = 0;
  if (exists && S_ISREG(old.st_mode)) (void)fchmod(fd, old.st_mode & 07777);  // keep its permissions
  if (!WriteAll(fd, bytes) || fsync(fd) != 0) error = errno;
  // Closed even after a failed write, but an earlier error is the one reported.
  if (close(fd) != 0 && error == 0) error = errno;
  if (error == 0 && rename(temp.c_str(), target.c_str()) != 0) error = errno;
  if (error != 0) {
    unlink(temp.c_str());
    Fail(file, error);
  }

  // Make the rename itself durable; the new content is already complete.
  const fs::path dir = target.has_parent_path() ? target.parent_path() : fs::path(".");
  const int dirFd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dirFd >= 0) {
    (void)fsync(dirFd);
    close(dirFd);
  }
}

}  // namespace pulsimo
