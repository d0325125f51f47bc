// SPDX-License-Identifier: GPL-3.0-or-later
#include "files/pattern_file.h"

#include <optional>

#include "core/drum_lists.h"
#include "files/comma_text.h"
#include "files/file_writer.h"
#include "files/pattern_reader.h"
#include "files/read_file.h"

namespace pulsimo {

namespace {

// A pattern file is about 1.3 KB. Past this much, only the first nine lines
// matter, and they must be whole within it; so no file can fill the memory.
constexpr std::size_t ReadLimit = 1 << 20;

std::optional<std::string> ReadPatternBytes(const std::filesystem::path& file, std::string& why) {
  std::optional<std::string> bytes = ReadRegularFile(file, ReadLimit, &why);
  if (!bytes) return std::nullopt;
  if (const std::size_t nul = bytes->find('\0'); nul != std::string::npos)
    bytes->resize(nul + 1);  // the text ends there
  if (bytes->size() > ReadLimit) {
    bytes->resize(ReadLimit);
    // A tenth line has begun, so the ninth is whole.
    if (SplitLines(*bytes).size() <= TrackCount + 1) {
      why = _("too large");
      return std::nullopt;
    }
  }
  return bytes;
}

// Numbers for the entries pattern files have always numbered, so older
// versions read them; "n" and the note for the others, which older versions
// refuse with their usual error rather than take for another instrument.
std::string InstrumentField(int index) {
  if (index < NumberedInstrumentCount) return std::to_string(index);
  return "n" + std::to_string(InstrumentNote(index));
}

}  // namespace

std::string FormatPattern(const TDrumPattern& pattern, TModuleProfile module) {
  const bool xg = module == TModuleProfile::Xg;
  std::string out = pattern.Tempo() + "," + std::to_string(pattern.DrumKit()) + "\r\n";
  for (int t = 0; t < TrackCount; ++t) {
    const TDrumTrack& track = pattern.Track(t);
    out += track.Muted ? "true" : "false";
    out += "," + InstrumentField(track.Instrument) + "," + track.Velocity;
    for (bool step : track.Steps) out += step ? ",True" : ",False";
    for (std::int32_t value : track.Params) out += "," + std::to_string(value);
    if (xg)
      for (std::int32_t value : track.Xg) out += "," + std::to_string(value);
    out += "\r\n";
  }
  if (xg) out += "xg\r\n";
  return out;
}

std::string FormatPattern(const TDrumPattern& pattern) { return FormatPattern(pattern, pattern.Module()); }

void SavePattern(const TDrumPattern& pattern, const std::filesystem::path& file) {
  ReplaceFileContents(file, FormatPattern(pattern));
}

std::string CannotOpenFileText(const std::filesystem::path& file, std::string_view reason) {
  // A name is shown as one line whatever it holds.
  std::string name = file.string();
  for (char& c : name)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
  return std::string(CannotOpenFileText()) + "\n" + name + ": " + std::string(reason);
}

bool OpenPattern(TDrumPattern& pattern, const std::filesystem::path& file, IMessageBoxes& boxes) {
  std::optional<TPatternFileContent> content;
  std::string why;
  if (const auto bytes = ReadPatternBytes(file, why)) {
    int line = 0;
    content = ReadPatternText(*bytes, &line);
    if (!content) why = Format(_("not a pattern: line %1"), {std::to_string(line)});
  }
  if (!content) {
    boxes.ShowMessage(CannotOpenFileText(file, why));
    return false;
  }
  ApplyPatternContent(pattern, *content);
  return true;
}

}  // namespace pulsimo
