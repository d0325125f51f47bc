// SPDX-License-Identifier: GPL-3.0-or-later
#include "files/settings_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <iterator>
#include <utility>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <system_error>

#include "core/whole_number.h"
#include "files/file_writer.h"
#include "files/read_file.h"

namespace pulsimo {

namespace {

// The cast matters where char is signed: bytes from 0x80 up, as in UTF-8 text, would be negative,
// count as blanks and be trimmed away.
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

}  // namespace

std::string_view TrimSettingsText(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

namespace {

constexpr std::string_view NewLine = "\r\n";

// The line ending of a line as the file holds it; empty for a last line without one.
std::string_view EndingOf(std::string_view raw) {
  if (raw.ends_with("\r\n")) return "\r\n";
  if (raw.ends_with("\n") || raw.ends_with("\r")) return raw.substr(raw.size() - 1);
  return {};
}

// Something written after a last line without an ending starts a line of its own.
void EndLine(std::string& raw) {
  if (EndingOf(raw).empty()) raw += NewLine;
}

}  // namespace

TSettingsFile TSettingsFile::Parse(std::string_view text) {
  TSettingsFile doc;
  TSection* current = nullptr;
  while (!text.empty()) {
    // CR LF, LF and a lone CR all end a line.
    std::size_t end = text.find_first_of("\r\n");
    if (end != std::string_view::npos) end += text.compare(end, 2, "\r\n") == 0 ? 2 : 1;
    const std::string_view raw = text.substr(0, end);
    text.remove_prefix(raw.size());
    const std::string_view line = TrimSettingsText(raw);

    if (line.size() >= 2 && line.front() == '[' && line.back() == ']') {
      current = &doc.Sections_.emplace_back(
          TSection{std::string(TrimSettingsText(line.substr(1, line.size() - 2))), std::string(raw), false, {}});
      continue;
    }
    if (!current) current = &doc.Sections_.emplace_back(TSection{{}, {}, true, {}});
    TLine& kept = current->Lines.emplace_back(TLine{std::string(raw), {}, {}, false, false});
    if (line.empty() || line.front() == ';') {
      kept.Blank = true;
      continue;
    }
    const std::size_t eq = line.find('=');
    if (eq == std::string_view::npos) {
      kept.Key = line;
    } else {
      kept.Key = TrimSettingsText(line.substr(0, eq));
      kept.Value = TrimSettingsText(line.substr(eq + 1));
      kept.HasValue = true;
    }
  }
  return doc;
}

TSettingsFile TSettingsFile::Load(const std::filesystem::path& path, std::string* refused) {
  // A settings file holds a few short lines. Anything that is no regular file,
  // cannot be read or is far too long gives an empty document, and is said to be refused.
  if (refused) refused->clear();
  std::string why;
  const std::optional<std::string> text = ReadRegularFile(path, SettingsSizeLimit, &why);
  if (!text) {
    struct stat st {};
    // A file that is not there, also below a folder that is none, is no refusal.
    if (refused && (lstat(path.c_str(), &st) == 0 || (errno != ENOENT && errno != ENOTDIR))) *refused = why;
    return {};
  }
  if (text->size() > SettingsSizeLimit) {
    if (refused) *refused = SystemReasonText(EFBIG);
    return {};
  }
  return Parse(*text);
}

std::string TSettingsFile::Format() const {
  std::string out;
  for (const auto& s : Sections_) {
    out += s.Header;
    for (const auto& l : s.Lines) out += l.Raw;
  }
  return out;
}

void TSettingsFile::Save(const std::filesystem::path& path) const {
  // The per-user folder may not exist yet.
  // What is written must read back: a document past the limit keeps the old file.
  const std::string text = Format();
  // Checked before the folder is created, so a document that is too large changes nothing on disk.
  if (text.size() > SettingsSizeLimit) throw std::runtime_error(CannotSaveFileText(path, SystemReasonText(EFBIG)));
  std::error_code ec;
  if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path(), ec);
  if (ec) throw std::runtime_error(CannotSaveFileText(path, SystemReasonText(ec.value())));
  ReplaceFileContents(path, text);
}

const TSettingsFile::TLine* TSettingsFile::Find(std::string_view section, std::string_view key) const {
  for (const auto& s : Sections_) {
    if (s.Preamble || !SameName(s.Name, section)) continue;
    for (const auto& l : s.Lines)
      if (l.HasValue && SameName(l.Key, key)) return &l;
  }
  return nullptr;
}

TSettingsFile::TLine* TSettingsFile::Find(std::string_view section, std::string_view key) {
  return const_cast<TLine*>(std::as_const(*this).Find(section, key));
}

std::string TSettingsFile::ReadString(std::string_view section, std::string_view key, std::string_view fallback) const {
  const TLine* line = Find(section, key);
  return line ? line->Value : std::string(fallback);
}

std::int32_t TSettingsFile::ReadInteger(std::string_view section, std::string_view key, std::int32_t fallback) const {
  const TLine* line = Find(section, key);
  if (!line) return fallback;
  // A value that is there but is no whole number gives fallback, just like a missing key.
  return ParseWholeNumber(line->Value).value_or(fallback);
}

void TSettingsFile::WriteString(std::string_view section, std::string_view key, std::string_view value) {
  const std::string written = OneLine(value);
  if (TLine* line = Find(section, key)) {
    if (line->Value == written) return;  // unchanged: the line stays as it is
    const std::string_view ending = EndingOf(line->Raw);
    line->Value = written;
    line->Raw = line->Key + "=" + written + std::string(ending.empty() ? NewLine : ending);
    return;
  }
  TLine added{std::string(key) + "=" + written + std::string(NewLine), std::string(key), written, true, false};
  TSection* target = nullptr;
  for (auto& s : Sections_)
    if (!s.Preamble && SameName(s.Name, section)) {
      target = &s;
      break;
    }
  if (!target) {
    if (!Sections_.empty()) {
      TSection& last = Sections_.back();
      EndLine(last.Lines.empty() ? last.Header : last.Lines.back().Raw);
    }
    Sections_.push_back(TSection{std::string(section),
                                 "[" + std::string(section) + "]" + std::string(NewLine),
                                 false,
                                 {std::move(added), TLine{std::string(NewLine), {}, {}, false, true}}});
    return;
  }
  // After the section's last line that is not empty or a comment.
  auto at = target->Lines.end();
  while (at != target->Lines.begin() && std::prev(at)->Blank) --at;
  EndLine(at == target->Lines.begin() ? target->Header : std::prev(at)->Raw);
  target->Lines.insert(at, std::move(added));
}

void TSettingsFile::WriteInteger(std::string_view section, std::string_view key, std::int32_t value) {
  WriteString(section, key, std::to_string(value));
}

void TSettingsFile::Remove(std::string_view section, std::string_view key) {
  // A section left with nothing but empty lines goes with its key.
  std::erase_if(Sections_, [&](TSection& s) {
    if (s.Preamble || !SameName(s.Name, section)) return false;
    if (std::erase_if(s.Lines, [&](const TLine& l) { return l.HasValue && SameName(l.Key, key); }) == 0) return false;
    return std::all_of(s.Lines.begin(), s.Lines.end(), [](const TLine& l) { return TrimSettingsText(l.Raw).empty(); });
  });
}

std::filesystem::path SettingsFilePath(const std::filesystem::path& executable) {
  std::string name = executable.filename().string();
  const std::size_t dot = name.rfind('.');
  // Only the last extension goes: "a.b.exe" gives "a.b.ini".
  if (dot != std::string::npos) name.erase(dot);
  std::filesystem::path beside = executable.parent_path() / (name + ".ini");

  const std::filesystem::path folder = beside.has_parent_path() ? beside.parent_path() : ".";
  std::error_code ec;
  // A file already beside the executable wins even in a folder that cannot be written. The
  // per-user place is taken only when there is no such file and none could be created.
  if (std::filesystem::exists(beside, ec) || ::access(folder.c_str(), W_OK) == 0) return beside;

  // Relative values of these variables are ignored, as the XDG rules say.
  std::filesystem::path config;
  if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && xdg[0] == '/') {
    config = xdg;
  } else if (const char* home = std::getenv("HOME"); home && home[0] == '/') {
    config = std::filesystem::path(home) / ".config";
  } else {
    // With neither variable an absolute path there is no per-user folder to name, so the place
    // beside the executable is all that remains.
    return beside;
  }
  return config / "pulsimo" / "pulsimo.ini";
}

}  // namespace pulsimo
