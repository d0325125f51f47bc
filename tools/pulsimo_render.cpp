// pulsimo-render: a pattern file to the MIDI stream the program would play.
//
//   pulsimo-render [--ticks N] [--volume V] [--format text|mid|wav] [-o FILE] PATTERN.dat
//   pulsimo-render --list-devices
//   pulsimo-render --play DEVICE [--ticks N] [--volume V] PATTERN.dat
//   --soundfont FILE: the built-in synth plays FILE in place of the installed SoundFonts
//
// Exit status: 0 done, 1 the pattern or the output failed, 2 bad arguments.

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

#include "core/whole_number.h"
#include "files/pattern_file.h"
#include "files/file_writer.h"
#include "render/midi_file_writer.h"
#include "render/render_session.h"
#include "render/text_writer.h"
#include "render/wav_render_writer.h"
#include "synth/sound_fonts.h"
#include "tools/console_boxes.h"
#include "tools/live_play.h"

namespace pulsimo {
namespace {

struct TRenderArguments {
  std::int64_t Ticks = 16;
  int Volume = 100;
  std::string Format = "text";
  std::optional<std::filesystem::path> Output;
  std::optional<std::filesystem::path> Pattern;
  std::optional<std::string> Play;  // --play DEVICE: live, in real time
  std::optional<std::filesystem::path> SoundFont;  // the built-in synth's, in place of the installed ones
};

// The output formats, by the name --format takes.
struct TFormat {
  std::string_view Name;
  std::unique_ptr<IRenderWriter> (*Make)(std::ostream& out, std::uint32_t stepIntervalMs,
                                         const std::optional<TSoundFontPaths>& fonts);
};
const TFormat Formats[] = {
    {"text", [](std::ostream& out, std::uint32_t, const std::optional<TSoundFontPaths>&) -> std::unique_ptr<IRenderWriter> {
       return std::make_unique<TTextWriter>(out);
     }},
    {"mid", [](std::ostream& out, std::uint32_t interval, const std::optional<TSoundFontPaths>&) -> std::unique_ptr<IRenderWriter> {
       return std::make_unique<TMidiFileWriter>(out, interval);
     }},
    {"wav", [](std::ostream& out, std::uint32_t, const std::optional<TSoundFontPaths>& fonts) {
       return MakeWavRenderWriter(out, fonts);
     }},
};

const TFormat* FindFormat(std::string_view name) {
  for (const TFormat& f : Formats)
    if (f.Name == name) return &f;
  return nullptr;
}

// The options, each with the word the usage line shows for its value.
struct TOption {
  std::string_view Name;
  std::string_view Value;  // empty: the option takes no value
  bool (*Set)(TRenderArguments& args, std::string_view value);  // false: a bad value
};
const TOption Options[] = {
    {"--ticks", "N",
     [](TRenderArguments& a, std::string_view v) {
       const auto n = WholeNumberIn(v, 0, 100000);
       if (n) a.Ticks = *n;
       return n.has_value();
     }},
    {"--volume", "V",
     [](TRenderArguments& a, std::string_view v) {
       const auto n = WholeNumberIn(v, 0, 127);
       if (n) a.Volume = *n;
       return n.has_value();
     }},
    {"--format", "",  // the value word is the list of formats
     [](TRenderArguments& a, std::string_view v) {
       a.Format = v;
       return FindFormat(v) != nullptr;
     }},
    {"-o", "FILE",
     [](TRenderArguments& a, std::string_view v) {
       a.Output = std::filesystem::path(v);
       return !v.empty();
     }},
    {"--play", "DEVICE",
     [](TRenderArguments& a, std::string_view v) {
       a.Play = std::string(v);
       return !v.empty();
     }},
    {"--soundfont", "FILE",
     [](TRenderArguments& a, std::string_view v) {
       a.SoundFont = std::filesystem::path(v);
       return !v.empty();
     }},
};

// The chosen SoundFont, checked; false (with its message) when it cannot be used.
bool ChosenSoundFonts(const TRenderArguments& args, std::optional<TSoundFontPaths>& fonts) {
  if (!args.SoundFont) return true;
  const TUserSoundFont font = UserSoundFont(*args.SoundFont);
  if (!font.Fonts) {
    std::cerr << font.Problem << '\n';
    return false;
  }
  fonts = font.Fonts;
  return true;
}

std::string UsageLine() {
  std::string line = "usage: pulsimo-render";
  for (const TOption& o : Options) {
    std::string value(o.Value);
    if (o.Name == "--format")
      for (const TFormat& f : Formats) value += (value.empty() ? "" : "|") + std::string(f.Name);
    line += " [" + std::string(o.Name) + (value.empty() ? "" : " " + value) + "]";
  }
  return line + " PATTERN.dat\n       pulsimo-render --list-devices";
}

// None on bad arguments.
std::optional<TRenderArguments> ParseArguments(int argc, char** argv) {
  TRenderArguments args;
  bool optionsEnd = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view word = argv[i];
    if (!optionsEnd && word == "--") {
      optionsEnd = true;
      continue;
    }
    if (optionsEnd || word.empty() || word[0] != '-' || word == "-") {
      if (args.Pattern) return std::nullopt;  // one pattern only
      args.Pattern = std::filesystem::path(word);
      continue;
    }
    const TOption* option = nullptr;
    for (const TOption& o : Options)
      if (o.Name == word) option = &o;
    if (!option || i + 1 >= argc || !option->Set(args, argv[i + 1])) return std::nullopt;
    ++i;
  }
  if (!args.Pattern) return std::nullopt;
  if (args.Play && args.Output) return std::nullopt;  // live playback writes no file
  return args;
}

constexpr const char* WavTooLongText = "WAV ファイルの上限 (4 GiB) を超えます";
constexpr const char* SameAsPatternText = "読み込むパターンファイルと同じファイルです";

// What a failed output says: the file's save failure, or standard output's.
std::string OutputFailureText(const TRenderArguments& args, std::string_view reason) {
  if (args.Output) return CannotSaveFileText(*args.Output, reason);
  return "標準出力に書き込めません: " + std::string(reason);
}

// Whether two paths name one file, links followed.
bool SameFile(const std::filesystem::path& a, const std::filesystem::path& b) {
  struct stat sa {}, sb {};
  return stat(a.c_str(), &sa) == 0 && stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

int Render(const TRenderArguments& args) {
  TConsoleBoxes boxes(std::cerr);
  TDrumPattern pattern;
  pattern.SetVolume(args.Volume);
  if (!OpenPattern(pattern, *args.Pattern, boxes)) return 1;
  const auto interval = PatternStepInterval(pattern);
  if (!interval) {
    boxes.ShowMessage(CannotOpenFileText);
    return 1;
  }

  // A WAV file's sizes are 32-bit: a render that could pass them is refused before it starts.
  const std::uint64_t sessionMs = static_cast<std::uint64_t>(args.Ticks) * *interval;
  if (args.Format == "wav" && MaxWavRenderBytes(sessionMs) > 0xFFFFFFFFULL) {
    boxes.ShowMessage(OutputFailureText(args, WavTooLongText));
    return 1;
  }
  if (args.Output && SameFile(*args.Output, *args.Pattern)) {
    boxes.ShowMessage(OutputFailureText(args, SameAsPatternText));
    return 1;
  }

  // A file is prepared apart and put in place whole at the end, so a failure
  // leaves no file and whatever was there before. Standard output takes text
  // as it comes; the other formats fill in sizes at the end, so they are
  // prepared apart too.
  try {
    std::optional<TFileWriter> file;
    std::optional<TStagingFile> staging;
    if (args.Output) file.emplace(*args.Output);
    else if (args.Format != "text") staging.emplace();
    std::ostream& out = file ? file->Out() : staging ? staging->Out() : std::cout;

    std::optional<TSoundFontPaths> fonts;
    if (!ChosenSoundFonts(args, fonts)) return 1;
    auto writer = FindFormat(args.Format)->Make(out, *interval, fonts);
    errno = 0;
    RenderSession(pattern, args.Ticks, *writer);
    out.flush();
    if (file) {
      file->Commit();
    } else if (staging) {
      if (!staging->CopyTo(STDOUT_FILENO)) throw std::system_error(errno, std::generic_category());
    } else if (!out) {
      throw std::system_error(errno ? errno : EIO, std::generic_category());
    }
  } catch (const std::system_error& e) {
    boxes.ShowMessage(OutputFailureText(args, SystemReasonText(e.code().value())));
    return 1;
  } catch (const std::bad_alloc&) {
    boxes.ShowMessage(OutputFailureText(args, SystemReasonText(ENOMEM)));
    return 1;
  } catch (const std::length_error&) {
    boxes.ShowMessage(OutputFailureText(args, SystemReasonText(EFBIG)));
    return 1;
  }
  return 0;
}

}  // namespace
}  // namespace pulsimo

int main(int argc, char** argv) {
  using namespace pulsimo;
  std::ios::sync_with_stdio(false);
  if (argc == 2 && (std::string_view(argv[1]) == "--help" || std::string_view(argv[1]) == "-h")) {
    std::cout << UsageLine() << '\n';
    return 0;
  }
  if (argc == 2 && std::string_view(argv[1]) == "--list-devices") return RunListDevices(std::cout, std::cerr);
  const auto args = ParseArguments(argc, argv);
  if (!args) {
    std::cerr << UsageLine() << '\n';
    return 2;
  }
  try {
    if (args->Play) {
      std::optional<TSoundFontPaths> fonts;
      if (!ChosenSoundFonts(*args, fonts)) return 1;
      return RunLivePlay({*args->Play, static_cast<std::uint64_t>(args->Ticks), args->Volume, *args->Pattern, fonts},
                         std::cerr);
    }
    return Render(*args);
  } catch (const std::bad_alloc&) {
    std::cerr << SystemReasonText(ENOMEM) << '\n';
    return 1;
  } catch (const std::exception& e) {
    std::cerr << e.what() << '\n';
    return 1;
  }
}
