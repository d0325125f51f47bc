#include "files/settings_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <system_error>

#include "core/whole_number.h"

namespace pulsimo {

namespace {

bool IsBlank(char c) { return static_cast<unsigned char>(c) <= ' '; }

char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
  return true;
}

// A line break inside a value would begin a new line in the file.
std::string OneLine(std::string_view text) {
  std::string s(text);
  for (char& c : s)
    if (c == '\r' || c == '\n') c = ' ';
  return s;
}

std::string SaveErrorText(const std::filesystem::path& path, int error) {
  return "ファイル「" + path.string() + "」を保存できません: " + std::strerror(error);
}

[[noreturn]] void ThrowSaveError(const std::filesystem::path& path, int error) {
  throw std::runtime_error(SaveErrorText(path, error));
}

bool WriteAll(int fd, std::string_view data) {
  while (!data.empty()) {
    const ssize_t n = ::write(fd, data.data(), data.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

}  // namespace

std::string_view TrimSettingsText(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

TSettingsFile TSettingsFile::Parse(std::string_view text) {
  TSettingsFile doc;
  TSection* current = nullptr;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = TrimSettingsText(text.substr(0, end));
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);

    if (line.empty() || line.front() == ';') continue;
    if (line.size() >= 2 && line.front() == '[' && line.back() == ']') {
      const std::string_view name = TrimSettingsText(line.substr(1, line.size() - 2));
      current = nullptr;
      for (auto& s : doc.Sections_)
        if (SameName(s.Name, name)) current = &s;
      if (!current) current = &doc.Sections_.emplace_back(TSection{std::string(name), {}});
      continue;
    }
    if (!current) continue;
    const std::size_t eq = line.find('=');
    if (eq == std::string_view::npos)
      current->Lines.push_back({std::string(line), "", false});
    else
      current->Lines.push_back(
          {std::string(TrimSettingsText(line.substr(0, eq))), std::string(TrimSettingsText(line.substr(eq + 1))), true});
  }
  return doc;
}

TSettingsFile TSettingsFile::Load(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return {};
  std::ostringstream text;
  text << in.rdbuf();
  // A read that fails part way (a folder, an unreadable device) gives an empty document too.
  if (in.bad()) return {};
  return Parse(text.str());
}

std::string TSettingsFile::Format() const {
  std::string out;
  for (const auto& s : Sections_) {
    out += "[" + s.Name + "]\r\n";
    for (const auto& l : s.Lines) out += l.HasValue ? l.Key + "=" + l.Value + "\r\n" : l.Key + "\r\n";
    out += "\r\n";
  }
  return out;
}

void TSettingsFile::Save(const std::filesystem::path& path) const {
  // Through a symbolic link the file it names is replaced, not the link.
  std::error_code ec;
  std::filesystem::path target = path;
  if (std::filesystem::is_symlink(path, ec)) {
    const auto resolved = std::filesystem::canonical(path, ec);
    if (!ec) target = resolved;
  }
  const std::filesystem::path folder = target.has_parent_path() ? target.parent_path() : ".";
  std::filesystem::create_directories(folder, ec);
  // A file that may not be written is refused, as a plain write would be.
  if (::access(target.c_str(), F_OK) == 0 && ::access(target.c_str(), W_OK) != 0) ThrowSaveError(path, errno);

  static std::atomic<unsigned> serial{0};
  const std::filesystem::path temp =
      folder / ("." + target.filename().string() + ".new-" + std::to_string(::getpid()) + "-" +
                std::to_string(serial.fetch_add(1)));

  const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) ThrowSaveError(path, errno);
  struct stat old {};
  if (::stat(target.c_str(), &old) == 0) (void)::fchmod(fd, old.st_mode & 07777);

  const std::string text = Format();
  int error = 0;
  if (!WriteAll(fd, text) || ::fsync(fd) != 0) error = errno;
  if (::close(fd) != 0 && error == 0) error = errno;
  if (error == 0 && ::rename(temp.c_str(), target.c_str()) != 0) error = errno;
  if (error != 0) {
    ::unlink(temp.c_str());
    ThrowSaveError(path, error);
  }
  // The rename itself reaches the disk with the folder.
  const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    (void)::fsync(dir);
    ::close(dir);
  }
}

const TSettingsFile::TLine* TSettingsFile::Find(std::string_view section, std::string_view key) const {
  for (const auto& s : Sections_) {
    if (!SameName(s.Name, section)) continue;
    for (const auto& l : s.Lines)
      if (l.HasValue && SameName(l.Key, key)) return &l;
  }
  return nullptr;
}

std::string TSettingsFile::ReadString(std::string_view section, std::string_view key,
                                      std::string_view fallback) const {
  const TLine* line = Find(section, key);
  return line ? line->Value : std::string(fallback);
}

std::int32_t TSettingsFile::ReadInteger(std::string_view section, std::string_view key, std::int32_t fallback) const {
  const TLine* line = Find(section, key);
  if (!line) return fallback;
  return ParseWholeNumber(line->Value).value_or(fallback);
}

void TSettingsFile::WriteString(std::string_view section, std::string_view key, std::string_view value) {
  TSection* target = nullptr;
  for (auto& s : Sections_)
    if (SameName(s.Name, section)) target = &s;
  if (!target) target = &Sections_.emplace_back(TSection{std::string(section), {}});
  for (auto& l : target->Lines)
    if (l.HasValue && SameName(l.Key, key)) {
      l.Value = OneLine(value);
      return;
    }
  target->Lines.push_back({std::string(key), OneLine(value), true});
}

void TSettingsFile::WriteInteger(std::string_view section, std::string_view key, std::int32_t value) {
  WriteString(section, key, std::to_string(value));
}

std::filesystem::path SettingsFilePath(const std::filesystem::path& executable) {
  std::string name = executable.filename().string();
  const std::size_t dot = name.rfind('.');
  if (dot != std::string::npos) name.erase(dot);
  std::filesystem::path beside = executable.parent_path() / (name + ".ini");

  const std::filesystem::path folder = beside.has_parent_path() ? beside.parent_path() : ".";
  std::error_code ec;
  if (std::filesystem::exists(beside, ec) || ::access(folder.c_str(), W_OK) == 0) return beside;

  // Relative values of these variables are ignored, as the XDG rules say.
  std::filesystem::path config;
  if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && xdg[0] == '/') {
    config = xdg;
  } else if (const char* home = std::getenv("HOME"); home && home[0] == '/') {
    config = std::filesystem::path(home) / ".config";
  } else {
    return beside;
  }
  return config / "pulsimo" / "pulsimo.ini";
}

}  // namespace pulsimo
