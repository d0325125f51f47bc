// SPDX-License-Identifier: GPL-3.0-or-later
#include "files/settings_file.h"

#include <unistd.h>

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

// One pass over the text. current is the section that takes the next lines, and is null until the
// first header.
TSettingsFile TSettingsFile::Parse(std::string_view text) {
  TSettingsFile doc;
  TSection* current = nullptr;
  while (!text.empty()) {
    // CR LF, LF and a lone CR all end a line.
    const std::size_t end = text.find_first_of("\r\n");
    std::string_view line = TrimSettingsText(text.substr(0, end));
    // CR LF is cut at the CR; the LF left over then yields an empty line, which is skipped.
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);

    if (line.empty() || line.front() == ';') continue;
    if (line.size() >= 2 && line.front() == '[' && line.back() == ']') {
      const std::string_view name = TrimSettingsText(line.substr(1, line.size() - 2));
      // A repeated header continues the section already there, so each name occurs once in the
      // document. emplace_back may move the sections, but current is set anew at every header, so
      // no old pointer is used.
      current = nullptr;
      for (auto& s : doc.Sections_)
        if (SameName(s.Name, name)) current = &s;
      if (!current) current = &doc.Sections_.emplace_back(TSection{std::string(name), {}});
      continue;
    }
    if (!current) continue;
    // The first "=" divides the line: "a = b=c" gives the key "a" and the value "b=c". A line
    // without one is kept with HasValue false, for Format to write back as it was.
    const std::size_t eq = line.find('=');
    if (eq == std::string_view::npos)
      current->Lines.push_back({std::string(line), "", false});
    else
      current->Lines.push_back({std::string(TrimSettingsText(line.substr(0, eq))),
                                std::string(TrimSettingsText(line.substr(eq + 1))), true});
  }
  return doc;
}

TSettingsFile TSettingsFile::Load(const std::filesystem::path& path) {
  // A settings file holds a few short lines. Anything that is no regular file,
  // cannot be read or is far too long gives an empty document, as a missing file does.
  const std::optional<std::string> text = ReadRegularFile(path, SettingsSizeLimit);
  // The reader returns up to one byte more than the limit, which is how a file that is too long
  // shows here.
  if (!text || text->size() > SettingsSizeLimit) return {};
  return Parse(*text);
}

std::string TSettingsFile::Format() const {
  std::string out;
  for (const auto& s : Sections_) {
    out += "[" + s.Name + "]\r\n";
    // HasValue decides whether "=" is written, not an empty Value, so "key=" and "key" both come
    // back as they were read.
    for (const auto& l : s.Lines) out += l.HasValue ? l.Key + "=" + l.Value + "\r\n" : l.Key + "\r\n";
    out += "\r\n";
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

// The first line with the key wins when a file repeats it. The pointer leads into Sections_ and
// holds only until the document is next changed.
const TSettingsFile::TLine* TSettingsFile::Find(std::string_view section, std::string_view key) const {
  for (const auto& s : Sections_) {
    if (!SameName(s.Name, section)) continue;
    for (const auto& l : s.Lines)
      if (l.HasValue && SameName(l.Key, key)) return &l;
  }
  return nullptr;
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

// Changes the first line with the key, the one Find returns, so the order of lines and the
// spelling of names already stored stay. A new key goes at the end of its section, a new section
// at the end of the document.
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

void TSettingsFile::Remove(std::string_view section, std::string_view key) {
  for (auto s = Sections_.begin(); s != Sections_.end(); ++s) {
    if (!SameName(s->Name, section)) continue;
    // All lines with the key go, not just the first; otherwise a repeated one further down would
    // become the value Find returns.
    std::erase_if(s->Lines, [&](const TLine& l) { return l.HasValue && SameName(l.Key, key); });
    if (s->Lines.empty()) Sections_.erase(s);
    // erase makes s invalid, so the loop must not go on; names are unique, so there is no second
    // section to look for.
    return;
  }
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
