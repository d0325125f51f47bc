// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <filesystem>

namespace pulsimo {

// An exclusive lock on a folder (flock on the folder itself, so no lock file
// is left behind), held while this lives. Other processes and other locks of
// this one on the same folder wait. Where the folder cannot be opened or
// locked, nothing is held and the caller goes on without.
class TFolderLock {
 public:
  explicit TFolderLock(const std::filesystem::path& folder);
  ~TFolderLock();
  TFolderLock(const TFolderLock&) = delete;
  TFolderLock& operator=(const TFolderLock&) = delete;

  bool Held() const { return Fd_ >= 0; }

 private:
  int Fd_ = -1;
};

}  // namespace pulsimo
