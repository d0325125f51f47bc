// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace pulsimo {

// A text file of sections and keys, held whole in memory between reading and
// writing. Section and key names match without regard to ASCII letter case;
// blanks around keys and values are dropped when read. Empty lines, lines
// beginning with ";" and lines before the first section are not read, but
// every line is kept as it was, in its place, and written back byte for byte:
// only the lines of keys whose values change are written anew, with their own
// line ending. Lines may end in CR LF, LF or CR alone; a new key goes after the
// last key of its section, a new section at the end, both with CR LF and a new
// section with an empty line after it. A file longer than SettingsSizeLimit is
// refused when read, and the program never writes one.
inline constexpr std::size_t SettingsSizeLimit = 1024 * 1024;

class TSettingsFile {
 public:
  TSettingsFile() = default;

  static TSettingsFile Parse(std::string_view text);
  // A file that does not exist gives an empty document. One that cannot be
  // read (no regular file, no permission, longer than SettingsSizeLimit)
  // gives an empty document too, and refused, when given, gets the reason in
  // the user's language; it is left empty for a file read or missing.
  static TSettingsFile Load(const std::filesystem::path& path, std::string* refused = nullptr);

  std::string Format() const;
  // Replaces the file whole (ReplaceFileContents: a new file beside it,
  // flushed, renamed over it), creating its folder first, so a failure leaves
  // the old file whole. Throws std::runtime_error with a text naming the file
  // and the system's reason, also for a document past SettingsSizeLimit.
  void Save(const std::filesystem::path& path) const;

  std::string ReadString(std::string_view section, std::string_view key, std::string_view fallback) const;
  // The value read as a whole number (ParseWholeNumber); anything else gives fallback.
  std::int32_t ReadInteger(std::string_view section, std::string_view key, std::int32_t fallback) const;
  void WriteString(std::string_view section, std::string_view key, std::string_view value);
  void WriteInteger(std::string_view section, std::string_view key, std::int32_t value);
  // Removes the key from the section; a section left empty goes too.
  void Remove(std::string_view section, std::string_view key);

 private:
  struct TLine {
    std::string Raw;    // as the file holds it, with its line ending
    std::string Key;    // trimmed; the whole line when it holds no "="
    std::string Value;  // trimmed
    bool HasValue = false;
    bool Blank = false;  // empty, or a comment
  };
  struct TSection {
    std::string Name;
    std::string Header;     // the heading's line as the file holds it
    bool Preamble = false;  // the lines before the first heading: kept, never read
    std::vector<TLine> Lines;
  };
  const TLine* Find(std::string_view section, std::string_view key) const;
  TLine* Find(std::string_view section, std::string_view key);

  std::vector<TSection> Sections_;
};

// The blanks the settings reader drops around a key or value (spaces, tabs
// and other control characters). Names read back from the file compare equal
// to names trimmed with this.
std::string_view TrimSettingsText(std::string_view text);

// Where the settings live: the executable's path with its extension replaced
// by ".ini", when that file exists or its folder can be written; otherwise
// $XDG_CONFIG_HOME (by default ~/.config) / pulsimo / pulsimo.ini.
std::filesystem::path SettingsFilePath(const std::filesystem::path& executable);

}  // namespace pulsimo
