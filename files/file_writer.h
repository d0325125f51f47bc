// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <filesystem>
#include <memory>
#include <ostream>
#include <streambuf>
#include <string>
#include <string_view>
#include <vector>

#include "core/system_reason.h"
#include "core/translation.h"
#include "files/read_file.h"

namespace pulsimo {

// "Cannot save the file \"<file>\": <reason>", in the user's language.
std::string CannotSaveFileText(const std::filesystem::path& file, std::string_view reason);

// A target that is no regular file (NotARegularFileText) is never replaced or
// opened for writing.

// An output buffer over a file descriptor that remembers the first failure's
// errno, so the reason survives whatever runs between the write and the check.
class TFdOutputBuffer : public std::streambuf {
 public:
  explicit TFdOutputBuffer(int fd);
  int Error() const { return Error_; }

 protected:
  int_type overflow(int_type c) override;
  std::streamsize xsputn(const char* data, std::streamsize size) override;
  int sync() override;
  pos_type seekoff(off_type offset, std::ios_base::seekdir way, std::ios_base::openmode which) override;
  pos_type seekpos(pos_type position, std::ios_base::openmode which) override;

 private:
  bool Drain();

  int Fd_;
  int Error_ = 0;
  std::vector<char> Buffer_;
};

// A file for content being prepared, open for reading and writing and
// seekable; closed when this goes.
class TStagingFile {
 public:
  // Nameless, in the system's temporary folder. Throws std::system_error with
  // the system's errno when no file can be made.
  TStagingFile();
  // Over a file already open for reading and writing; takes the descriptor.
  explicit TStagingFile(int fd);
  ~TStagingFile();
  TStagingFile(const TStagingFile&) = delete;
  TStagingFile& operator=(const TStagingFile&) = delete;

  std::ostream& Out() { return Stream_; }
  int Fd() const { return Fd_; }
  // The folder a nameless one is in; empty over a descriptor given.
  const std::filesystem::path& Folder() const { return Folder_; }
  // Everything written so far, flushed to the file; false when a write failed.
  bool Flush();
  // Copies the whole content to fd from its current position. errno on failure.
  bool CopyTo(int fd);

  struct TNamed {
    int Fd;
    std::filesystem::path Folder;
  };

 private:
  explicit TStagingFile(TNamed named);

  int Fd_;
  std::filesystem::path Folder_;
  TFdOutputBuffer Buffer_;
  std::ostream Stream_;
};

// The program's one way to write a file, so that nothing there before is lost
// or destroyed:
// - a regular file with one link, owned by the writer, or no file yet: the new
//   content goes to a new file beside it, is synced and renamed over it, so a
//   failure at any point leaves the old content;
// - a regular file with other hard links, owned by another user, or in a
//   folder where no file can be made: the whole content is prepared apart,
//   the room it needs is reserved, and only then is it written over the file
//   in place, synced and trimmed, so every name sees it and the owner is kept,
//   and a disk too full for it leaves the old content as it was;
// - a symbolic link: the file it resolves to, by the rules above; a dangling
//   link creates its target; a loop is refused with the system's reason;
// - anything else (a pipe, a device, a socket, a folder): refused.
// Stale files of an earlier writer beside the target, left by a process that
// has gone, are removed. Nothing changes before Commit; without a Commit the
// prepared content is discarded.
//
// Failures throw std::runtime_error with CannotSaveFileText naming the file as
// given and the reason.
class TFileWriter {
 public:
  explicit TFileWriter(const std::filesystem::path& file);
  ~TFileWriter();
  TFileWriter(const TFileWriter&) = delete;
  TFileWriter& operator=(const TFileWriter&) = delete;

  // Where the new content goes; seekable.
  std::ostream& Out();
  // Puts the new content in place.
  void Commit();

 private:
  [[noreturn]] void Fail(int error) const;
  [[noreturn]] void Fail(std::string_view reason) const;

  const std::filesystem::path File_;
  std::filesystem::path Target_;  // the file really written: a link's target
  bool InPlace_ = false;
  std::filesystem::path Temp_;  // beside the target, when renamed over it
  int Registered_ = -1;         // its place among the temporary files a stop signal removes
  std::unique_ptr<TStagingFile> Staging_;
  bool Committed_ = false;
};

// The whole content at once, through TFileWriter.
void ReplaceFileContents(const std::filesystem::path& file, std::string_view bytes);

// From now on SIGINT, SIGTERM and SIGHUP first remove the temporary files of
// the writers not yet committed, then end the process as the signal does.
// For a command-line tool, whose writes are not otherwise stopped in order.
void RemoveTemporaryFilesOnStopSignals();

}  // namespace pulsimo
