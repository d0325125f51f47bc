#include "files/pattern_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <optional>

#include "files/comma_text.h"
#include "files/pattern_reader.h"
#include "files/replace_file.h"

namespace pulsimo {

namespace {

// A pattern file is about 1.3 KB. Past this much, only the first nine lines
// matter, and they must be whole within it; so no file, pipe or device can
// make the reader hang or fill the memory.
constexpr std::size_t ReadLimit = 1 << 20;

std::optional<std::string> ReadPatternBytes(const std::filesystem::path& file) {
  // Opened without waiting, so that a named pipe with no writer cannot block.
  const int fd = open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  const int flags = fcntl(fd, F_GETFL);
  if (flags >= 0) fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);

  std::string bytes;
  bool ok = true;
  char buffer[16384];
  while (bytes.size() <= ReadLimit) {
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) ok = false;
    if (n <= 0) break;
    const std::string_view chunk(buffer, static_cast<std::size_t>(n));
    bytes += chunk;
    if (chunk.find('\0') != std::string_view::npos) break;  // the text ends there
  }
  close(fd);
  if (!ok) return std::nullopt;
  if (bytes.size() > ReadLimit) {
    bytes.resize(ReadLimit);
    // A tenth line has begun, so the ninth is whole.
    if (SplitLines(bytes).size() <= TrackCount + 1) return std::nullopt;
  }
  return bytes;
}

}  // namespace

std::string FormatPattern(const TDrumPattern& pattern) {
  std::string out = pattern.Tempo() + "," + std::to_string(pattern.DrumKit()) + "\r\n";
  for (int t = 0; t < TrackCount; ++t) {
    const TDrumTrack& track = pattern.Track(t);
    out += track.Muted ? "true" : "false";
    out += "," + std::to_string(track.Instrument) + "," + track.Velocity;
    for (bool step : track.Steps) out += step ? ",True" : ",False";
    for (std::int32_t value : track.Params) out += "," + std::to_string(value);
    out += "\r\n";
  }
  return out;
}

void SavePattern(const TDrumPattern& pattern, const std::filesystem::path& file) {
  ReplaceFileContents(file, FormatPattern(pattern));
}

bool OpenPattern(TDrumPattern& pattern, const std::filesystem::path& file, IMessageBoxes& boxes) {
  std::optional<TPatternFileContent> content;
  if (const auto bytes = ReadPatternBytes(file)) content = ReadPatternText(*bytes);
  if (!content) {
    boxes.ShowMessage(CannotOpenFileText);
    return false;
  }
  ApplyPatternContent(pattern, *content);
  return true;
}

}  // namespace pulsimo
