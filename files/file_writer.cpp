// SPDX-License-Identifier: GPL-3.0-or-later
#include "files/file_writer.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <system_error>
#include <vector>

#include "core/translation.h"
namespace pulsimo {

namespace fs = std::filesystem;

// Replaces a file's contents through a staging file, so the target stays untouched until Commit.
// TFileWriter checks the target and stages either in a temp file beside it or in a nameless file;
// what is written to Out() passes through TFdOutputBuffer into that file. Commit flushes, then
// renames the temp over the target or copies the staged bytes into the existing file. Write errors
// are held in the buffer until Flush, so a caller must call Commit to learn of them and to keep
// the output.
std::string CannotSaveFileText(const fs::path& file, std::string_view reason) {
  return Format(_("Cannot save the file \"%1\": %2"), {file.string(), reason});
}

// ---- the staging file

TFdOutputBuffer::TFdOutputBuffer(int fd) : Fd_(fd), Buffer_(1 << 16) {
  setp(Buffer_.data(), Buffer_.data() + Buffer_.size());
}

// Empties the put area even on failure: once Error_ is set, later bytes are dropped and each call
// fails. The loop is needed because write may take fewer bytes than asked.
bool TFdOutputBuffer::Drain() {
  const char* data = pbase();
  std::size_t size = static_cast<std::size_t>(pptr() - pbase());
  setp(Buffer_.data(), Buffer_.data() + Buffer_.size());
  if (Error_ != 0) return false;
  while (size > 0) {
    const ssize_t n = write(Fd_, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      Error_ = errno;
      return false;
    }
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

TFdOutputBuffer::int_type TFdOutputBuffer::overflow(int_type c) {
  if (!Drain()) return traits_type::eof();
  // An eof argument asks only for a drain. Otherwise the drained buffer has room, so sputc stores
  // the character without coming back here.
  if (!traits_type::eq_int_type(c, traits_type::eof())) sputc(traits_type::to_char_type(c));
  return traits_type::not_eof(c);
}

// Fills the free room and drains only when more is to come: 100,000 bytes into an empty buffer
// write out 65,536 and leave 34,464 waiting. A short count tells the stream that writing failed.
std::streamsize TFdOutputBuffer::xsputn(const char* data, std::streamsize size) {
  std::streamsize done = 0;
  while (done < size) {
    if (pptr() == epptr() && !Drain()) return done;
    const std::streamsize n = std::min<std::streamsize>(size - done, epptr() - pptr());
    std::copy(data + done, data + done + n, pptr());
    pbump(static_cast<int>(n));
    done += n;
  }
  return done;
}

int TFdOutputBuffer::sync() { return Drain() ? 0 : -1; }

TFdOutputBuffer::pos_type TFdOutputBuffer::seekoff(off_type offset, std::ios_base::seekdir way,
                                                   std::ios_base::openmode) {
  // Pending bytes belong at the old file position, so they must go out before it moves.
  if (!Drain()) return pos_type(off_type(-1));
  const int whence = way == std::ios_base::beg ? SEEK_SET : way == std::ios_base::cur ? SEEK_CUR : SEEK_END;
  const off_t at = lseek(Fd_, offset, whence);
  if (at < 0) Error_ = errno;
  return pos_type(off_type(at));
}

TFdOutputBuffer::pos_type TFdOutputBuffer::seekpos(pos_type position, std::ios_base::openmode which) {
  return seekoff(off_type(position), std::ios_base::beg, which);
}

TStagingFile::TStagingFile(int fd) : Fd_(fd), Buffer_(fd), Stream_(&Buffer_) {}

namespace {

// A nameless file in dir, or -1 with errno.
int NamelessFileIn(const fs::path& dir) {
  // Opened for reading as well, since CopyTo reads the bytes back. Where O_TMPFILE is refused, a
  // named file is made and unlinked at once; it lives until its descriptor is closed.
  int fd = open(dir.c_str(), O_RDWR | O_TMPFILE | O_CLOEXEC, 0600);
  if (fd >= 0) return fd;
  std::string name = (dir / "pulsimo-XXXXXX").string();
  fd = mkostemp(name.data(), O_CLOEXEC);
  if (fd >= 0) unlink(name.c_str());
  return fd;
}

TStagingFile::TNamed NamelessTemporaryFile() {
  std::error_code ec;
  fs::path dir = fs::temp_directory_path(ec);
  if (ec) dir = "/tmp";
  int fd = NamelessFileIn(dir);
  // A TMPDIR that takes no file (/proc, say) leaves the system's own folder.
  if (fd < 0 && dir != "/tmp") {
    dir = "/tmp";
    fd = NamelessFileIn(dir);
  }
  if (fd < 0) throw std::system_error(errno, std::generic_category(), "staging file");
  return {fd, dir};
}

bool WriteAll(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t n = write(fd, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace

TStagingFile::TStagingFile() : TStagingFile(NamelessTemporaryFile()) {}

TStagingFile::TStagingFile(TNamed named) : TStagingFile(named.Fd) { Folder_ = std::move(named.Folder); }

TStagingFile::~TStagingFile() { close(Fd_); }

// On false, errno holds the reason, which Commit passes to Fail. A stream that failed without a
// system error reports EIO.
bool TStagingFile::Flush() {
  Stream_.flush();
  if (Buffer_.Error() != 0) {
    errno = Buffer_.Error();
    return false;
  }
  if (!Stream_) {
    errno = EIO;
    return false;
  }
  return true;
}

bool TStagingFile::CopyTo(int fd) {
  if (!Flush()) return false;
  std::vector<char> buffer(1 << 16);
  for (off_t at = 0;;) {
    // pread takes its own offset, so the position left by earlier writes or seeks does not matter.
    const ssize_t n = pread(Fd_, buffer.data(), buffer.size(), at);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) return true;
    if (!WriteAll(fd, buffer.data(), static_cast<std::size_t>(n))) return false;
    at += n;
  }
}

// ---- the writer

namespace {

fs::path FolderOf(const fs::path& file) { return file.has_parent_path() ? file.parent_path() : fs::path("."); }

// What a path names once every symbolic link on it is followed: the file, or
// the place where a dangling link's target would be. 0, or the errno.
int ResolveLinks(const fs::path& file, fs::path& target) {
  target = file;
  // Up to 40 links are followed; a circle of links ends in ELOOP.
  for (int hops = 0; hops <= 40; ++hops) {
    struct stat st {};
    if (lstat(target.c_str(), &st) != 0) return errno == ENOENT ? 0 : errno;
    if (!S_ISLNK(st.st_mode)) {
      std::error_code ec;
      const fs::path real = fs::canonical(target, ec);
      if (!ec) target = real;
      return 0;
    }
    std::error_code ec;
    const fs::path next = fs::read_symlink(target, ec);
    if (ec) return ec.value();
    // A relative link counts from its own folder: "/a/b" pointing to "c/d" leads to "/a/c/d".
    target = next.is_absolute() ? next : FolderOf(target) / next;
  }
  return ELOOP;
}

// Temp files are named ".NAME.pulsimo-PID.N.tmp" beside the file they replace;
// earlier versions named them ".NAME.PID.N.tmp". A NAME that leaves no room
// for the rest within a file name's 255 bytes is stood in for by its hash.
constexpr std::string_view OurMark = "pulsimo-";
constexpr std::size_t NameMax = 255;
constexpr std::size_t TempRest = 1 + 8 + 10 + 1 + 10 + 4;  // ".pulsimo-PID.N.tmp" at its longest
std::string TempPrefix(const fs::path& target) {
  const std::string name = target.filename().string();
  if (1 + name.size() + TempRest <= NameMax) return "." + name + ".";
  std::uint64_t hash = 14695981039346656037ULL;  // FNV-1a
  for (const unsigned char c : name) hash = (hash ^ c) * 1099511628211ULL;
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
  return "." + std::string(text) + ".";
}

// Signal 0 only tests for the process. EPERM means it exists under another user, so only ESRCH
// counts as gone; 0 and negative values would address process groups.
bool ProcessGone(long pid) { return pid > 0 && kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH; }

// "PID.N" of a gone process: the rest of a temp's name after its prefix and mark.
bool OfAGoneWriter(std::string_view middle) {
  const std::size_t dot = middle.find('.');
  if (dot == std::string_view::npos || dot == 0 || dot + 1 == middle.size()) return false;
  const std::string pid(middle.substr(0, dot));
  const std::string_view counter = middle.substr(dot + 1);
  // At most nine digits keeps the number within what strtol and pid_t hold.
  if (pid.find_first_not_of("0123456789") != std::string::npos ||
      counter.find_first_not_of("0123456789") != std::string_view::npos || pid.size() > 9)
    return false;
  return ProcessGone(std::strtol(pid.c_str(), nullptr, 10));
}

// Removes what killed writers left: any temp of ours in target's folder (a
// render killed half way may have left gigabytes), and the earlier versions'
// temps of target itself.
void RemoveStaleTemps(const fs::path& target) {
  const fs::path dir = FolderOf(target);
  const std::string prefix = TempPrefix(target);
  DIR* d = opendir(dir.c_str());
  if (!d) return;
  // Names are collected first and unlinked after closedir, so the folder does not change while it
  // is read.
  std::vector<fs::path> stale;
  while (const dirent* entry = readdir(d)) {
    const std::string_view name = entry->d_name;
    if (name.size() < 6 || name.front() != '.' || name.substr(name.size() - 4) != ".tmp") continue;
    const std::string_view body = name.substr(0, name.size() - 4);
    bool gone = false;
    // The last mark is taken, as the target's own name may contain one:
    // ".a.wav.pulsimo-1234.0.tmp" yields "1234.0".
    if (const std::size_t mark = body.rfind(std::string(".") + std::string(OurMark)); mark != std::string_view::npos)
      gone = OfAGoneWriter(body.substr(mark + 1 + OurMark.size()));
    else if (body.size() > prefix.size() && body.substr(0, prefix.size()) == prefix)
      gone = OfAGoneWriter(body.substr(prefix.size()));
    if (!gone) continue;
    struct stat st {};
    const fs::path path = dir / std::string(name);
    // lstat keeps a symbolic link from passing as a regular file.
    if (lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == geteuid()) stale.push_back(path);
  }
  closedir(d);
  for (const fs::path& path : stale) unlink(path.c_str());
}

// Makes room in fd, whose size is from, for a content of to bytes, touching
// none of its bytes: the file system reserves it, or (where it cannot) zeros
// are written past the end. 0, or the errno, and then the file is as it was.
int Reserve(int fd, off_t from, off_t to) {
  if (to <= from) return 0;
  if (fallocate(fd, 0, from, to - from) == 0) return 0;
  int error = errno;
  if (error == EOPNOTSUPP || error == ENOSYS) {
    error = 0;
    const std::vector<char> zeros(1 << 16, '\0');
    for (off_t at = from; error == 0 && at < to;) {
      const ssize_t n = pwrite(fd, zeros.data(), static_cast<std::size_t>(std::min<off_t>(to - at, 1 << 16)), at);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) error = errno;
      if (n > 0) at += n;
    }
    if (error == 0) return 0;
  }
  // What was added goes again.
  while (ftruncate(fd, from) != 0 && errno == EINTR) {
  }
  return error;
}

// A new file beside target, or -1 with errno.
int CreateBeside(const fs::path& target, fs::path& created) {
  static std::atomic<unsigned> counter{0};
  const fs::path dir = FolderOf(target);
  for (int attempt = 0; attempt < 100; ++attempt) {
    created = dir / (TempPrefix(target) + std::string(OurMark) + std::to_string(getpid()) + "." +
                     std::to_string(counter++) + ".tmp");
    // O_EXCL never opens an existing file; a taken name moves on to the next counter value.
    const int fd = open(created.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

// The names of the temporary files of writers not yet committed, for a stop
// signal's handler to remove: set and cleared by the writers, read by the
// handler, which only unlinks.
constexpr int MaxRegisteredTemps = 16;
std::atomic<const char*> RegisteredTemps[MaxRegisteredTemps];

int RegisterTemp(const fs::path& temp) {
  for (int i = 0; i < MaxRegisteredTemps; ++i) {
    const char* none = nullptr;
    if (RegisteredTemps[i].compare_exchange_strong(none, temp.c_str())) return i;
  }
  return -1;  // more at once than a tool writes: the next stale-file sweep removes it
}

void Unregister(int& slot) {
  if (slot >= 0) RegisteredTemps[slot].store(nullptr);
  slot = -1;
}

extern "C" void RemoveTempsAndStop(int signal) {
  for (auto& temp : RegisteredTemps)
    if (const char* name = temp.load()) unlink(name);
  ::signal(signal, SIG_DFL);
  raise(signal);
}

}  // namespace

void RemoveTemporaryFilesOnStopSignals() {
  struct sigaction action {};
  action.sa_handler = RemoveTempsAndStop;
  sigemptyset(&action.sa_mask);
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&action.sa_mask, signal);
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) sigaction(signal, &action, nullptr);
}

void TFileWriter::Fail(int error) const {
  throw std::runtime_error(CannotSaveFileText(File_, SystemReasonText(error)));
}

void TFileWriter::Fail(std::string_view reason) const { throw std::runtime_error(CannotSaveFileText(File_, reason)); }

TFileWriter::TFileWriter(const fs::path& file) : File_(file) {
  // What the name leads to, as the system follows it (/proc/self/fd/1 to a pipe, say).
  if (struct stat given{}; stat(file.c_str(), &given) == 0 && !S_ISREG(given.st_mode))
    Fail(S_ISDIR(given.st_mode) ? SystemReasonText(EISDIR) : NotARegularFileText());
  if (const int error = ResolveLinks(file, Target_)) Fail(error);

  struct stat old {};
  const bool exists = stat(Target_.c_str(), &old) == 0;
  if (!exists && errno != ENOENT) Fail(errno);
  if (exists && !S_ISREG(old.st_mode)) Fail(S_ISDIR(old.st_mode) ? SystemReasonText(EISDIR) : NotARegularFileText());
  if (exists && access(Target_.c_str(), W_OK) != 0) Fail(errno);

  RemoveStaleTemps(Target_);
  InPlace_ = exists && (old.st_nlink > 1 || old.st_uid != geteuid());
  if (!InPlace_) {
    const int fd = CreateBeside(Target_, Temp_);
    if (fd >= 0) {
      Registered_ = RegisterTemp(Temp_);
      if (exists) (void)fchmod(fd, old.st_mode & 07777);  // keep its permissions
      Staging_ = std::make_unique<TStagingFile>(fd);
      return;
    }
    // A writable file in a folder that takes no new file is written in place.
    const int error = errno;
    if (!exists || (error != EACCES && error != EPERM)) Fail(error);
    InPlace_ = true;
    Temp_.clear();
  }
  try {
    Staging_ = std::make_unique<TStagingFile>();
  } catch (const std::system_error& e) {
    Fail(e.code().value());
  }
}

TFileWriter::~TFileWriter() {
  Staging_.reset();
  if (!Committed_ && !Temp_.empty()) unlink(Temp_.c_str());
  Unregister(Registered_);
}

std::ostream& TFileWriter::Out() { return Staging_->Out(); }

void TFileWriter::Commit() {
  if (Committed_) return;
  if (!Staging_->Flush()) Fail(errno);

  if (!InPlace_) {
    if (fsync(Staging_->Fd()) != 0) Fail(errno);
    if (rename(Temp_.c_str(), Target_.c_str()) != 0) Fail(errno);
    Committed_ = true;
    Unregister(Registered_);
    Temp_.clear();
    // Make the rename itself durable; the new content is already complete.
    const int dirFd = open(FolderOf(Target_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
      (void)fsync(dirFd);
      close(dirFd);
    }
    return;
  }

  // Never waits on open, and never writes to what is no longer a regular file.
  const int fd = open(Target_.c_str(), O_WRONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) Fail(errno);
  struct stat st {};
  int error = 0;
  if (fstat(fd, &st) != 0) {
    error = errno;
  } else if (!S_ISREG(st.st_mode)) {
    close(fd);
    Fail(NotARegularFileText());
  }
  // Two writers in place one after the other, never interleaved.
  while (error == 0 && flock(fd, LOCK_EX) != 0 && errno == EINTR) {
  }
  const off_t size = lseek(Staging_->Fd(), 0, SEEK_END);
  if (error == 0 && size < 0) error = errno;
  // Not a byte of the old content is written over before the new one is sure to fit.
  if (error == 0) error = Reserve(fd, st.st_size, size);
  if (error == 0 && !Staging_->CopyTo(fd)) error = errno;
  if (error == 0 && ftruncate(fd, size) != 0) error = errno;
  if (error == 0 && fsync(fd) != 0) error = errno;
  if (close(fd) != 0 && error == 0) error = errno;
  if (error != 0) Fail(error);
  Committed_ = true;
}

void ReplaceFileContents(const fs::path& file, std::string_view bytes) {
  TFileWriter writer(file);
  writer.Out().write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  writer.Commit();
}

}  // namespace pulsimo
