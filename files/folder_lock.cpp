// SPDX-License-Identifier: GPL-3.0-or-later
#include "files/folder_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

namespace pulsimo {

// Opens the folder itself, waits until its exclusive flock is granted and keeps the descriptor
// only on success, so an Fd_ of -1 means nothing held and nothing to close.
TFolderLock::TFolderLock(const std::filesystem::path& folder) {
  const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  int result;
  while ((result = ::flock(fd, LOCK_EX)) != 0 && errno == EINTR) {
  }
  if (result != 0) {
    ::close(fd);
    return;
  }
  Fd_ = fd;
}

TFolderLock::~TFolderLock() {
  if (Fd_ >= 0) ::close(Fd_);  // closing lets go of the lock
}

}  // namespace pulsimo
