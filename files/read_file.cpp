// SPDX-License-Identifier: GPL-3.0-or-later
#include "files/read_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "core/system_reason.h"
#include "core/translation.h"

namespace pulsimo {

std::optional<std::string> ReadRegularFile(const std::filesystem::path& file, std::size_t limit, std::string* why) {
  const auto fail = [why](std::string reason) -> std::optional<std::string> {
    if (why) *why = std::move(reason);
    return std::nullopt;
  };
  // Opened without waiting, so that a named pipe cannot block; checked before
  // the first read, so that nothing but a regular file is ever read.
  const int fd = open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return fail(SystemReasonText(errno));
  struct stat st {};
  if (fstat(fd, &st) != 0) {
    const int error = errno;
    close(fd);
    return fail(SystemReasonText(error));
  }
  if (!S_ISREG(st.st_mode)) {
    close(fd);
    return fail(NotARegularFileText());
  }
  std::string bytes;
  bool ok = true;
  int error = 0;
  char buffer[16384];
  while (bytes.size() <= limit) {
    const ssize_t n = read(fd, buffer, std::min(sizeof buffer, limit + 1 - bytes.size()));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      ok = false;
      error = errno;
    }
    if (n <= 0) break;
    bytes.append(buffer, static_cast<std::size_t>(n));
  }
  close(fd);
  if (!ok) return fail(SystemReasonText(error));
  return bytes;
}

}  // namespace pulsimo
