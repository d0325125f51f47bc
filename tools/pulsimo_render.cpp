// SPDX-License-Identifier: GPL-3.0-or-later
// pulsimo-render: a pattern file to the MIDI stream the program would play,
// as text, a MIDI file or a WAV file, or played live; --help tells the options.
//
// Exit status: 0 done, 1 the pattern or the output failed, 2 bad arguments.

#include <getopt.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <limits>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "core/translation.h"
#include "core/version_text.h"
#include "core/whole_number.h"
#include "files/file_writer.h"
#include "files/midi_file_read.h"
#include "files/pattern_file.h"
#include "midi/drum_part_import.h"
#include "midi/drum_setup.h"
#include "midi/drum_setup_import.h"
#include "midi/song_drum_setup.h"
#include "midi/standard_midi_file.h"
#include "output/synth/sound_fonts.h"
#include "output/system_output.h"
#include "render/pattern_export.h"
#include "render/render_session.h"
#include "tools/console_boxes.h"
#include "tools/drum_setup_get.h"
#include "tools/live_play.h"

namespace pulsimo {
namespace {

// Turns a command line and one input file into a text, MIDI, WAV, system exclusive or pattern
// output, or hands over to live play or a drum setup request. main sets up the environment and
// translations, then ParseArguments fills a TCommand or throws TBadArguments, which ends in the
// usage text and exit status 2. What is left to run goes to RunGetDrumSetup, RunLivePlay or
// Render, in that order of choice. Render loads the pattern, works out how long the session is,
// refuses what cannot be written, and only then opens an output. The checks across options are
// done in ParseArguments after the last option is read, so the later code relies on combinations
// it has let through.
struct TRenderArguments {
  // Counted in steps, not bars: ParseArguments turns --bars into steps. The 16 here is the single
  // bar the help gives as the default.
  std::int64_t Ticks = 16;
  int Volume = 100;
  // Stays Text with --format=dat as well, so a test of Format alone does not tell a pattern file
  // from a text render; WritePattern does.
  TRenderFormat Format = TRenderFormat::Text;
  // None means standard output, which is also what "-o -" leaves here.
  std::optional<std::filesystem::path> Output;
  // Set by ParseArguments before it returns a Run command, so LoadInput, Render and main
  // dereference it without a test. For Help, Version and List it stays empty.
  std::optional<std::filesystem::path> Pattern;
  std::optional<std::string> Play;                 // --play DEVICE: live, in real time
  std::optional<std::filesystem::path> SoundFont;  // the built-in synth's, in place of the installed ones
  bool Loop = false;                               // a WAV exactly the bars long, its tail folded back
  TExportSends Sends;                              // --changed-only, --drum-setup
  TWavSamples Samples;                             // --wav-format, --gain
  bool WritePattern = false;                       // --format=dat: the input as a pattern file
  std::optional<std::filesystem::path> Base;       // --base: the pattern a .syx input sets the values of
  std::optional<std::filesystem::path> Into;       // --into: the song a copy of takes the drum setup
  std::optional<std::string> GetDrumSetup;         // --get-drum-setup DEVICE: the module's values read
  bool FollowTransport = false;                    // --follow-transport: --play with the JACK transport
  // Tells a count the user chose from the default of 16. main needs this with --follow-transport,
  // where the default must not end play.
  bool Counted = false;                            // --bars or --ticks given
  std::optional<std::string> Input;                // --input SOURCE: connected to Pulsimo:in
  TModuleProfile Module = TModuleProfile::Gs;      // --module gs|xg
};

// The chosen SoundFont, checked; false (with its message) when it cannot be used.
bool ChosenSoundFonts(const TRenderArguments& args, std::optional<TSoundFontPaths>& fonts) {
  // Leaves fonts as the caller made it. Both callers pass an empty one, which stands for the
  // installed SoundFonts.
  if (!args.SoundFont) return true;
  const TUserSoundFont font = UserSoundFont(*args.SoundFont);
  // No Fonts means the file was refused, and Problem then holds the text to show. The callers turn
  // the false into exit status 1.
  if (!font.Fonts) {
    std::cerr << font.Problem << '\n';
    return false;
  }
  fonts = font.Fonts;
  return true;
}

constexpr const char* Program = "pulsimo-render";

// A refusal of the command line: its text, shown with the usage, exit status 2.
struct TBadArguments {
  std::string Text;
};

// The options getopt_long takes; the short ones beside them.
enum TOptionCode : int {
  // The codes start above the range of a character, so an option with only a long form cannot be
  // mistaken for 'o', 'h', 'v', 'V', or the ':' and '?' that getopt_long returns for errors.
  Ticks = 1000,
  Bars,
  Loop,
  Volume,
  FormatOption,
  Play,
  SoundFontOption,
  ListDevices,
  ChangedOnly,
  DrumSetup,
  Gain,
  WavFormat,
  Base,
  Into,
  GetDrumSetup,
  Input,
  FollowTransportOption,
  ModuleOption
};
// The flag field is null in each row, so getopt_long returns the last field as its code. Options
// with a short form return that letter, so both spellings reach one case in ParseArguments. The
// row of zeros ends the table and must stay last.
const option LongOptions[] = {
    {"ticks", required_argument, nullptr, Ticks},
    {"bars", required_argument, nullptr, Bars},
    {"loop", no_argument, nullptr, Loop},
    {"volume", required_argument, nullptr, Volume},
    {"format", required_argument, nullptr, FormatOption},
    {"output", required_argument, nullptr, 'o'},
    {"play", required_argument, nullptr, Play},
    {"soundfont", required_argument, nullptr, SoundFontOption},
    {"list-devices", no_argument, nullptr, ListDevices},
    {"changed-only", no_argument, nullptr, ChangedOnly},
    {"drum-setup", no_argument, nullptr, DrumSetup},
    {"gain", required_argument, nullptr, Gain},
    {"wav-format", required_argument, nullptr, WavFormat},
    {"base", required_argument, nullptr, Base},
    {"into", required_argument, nullptr, Into},
    {"get-drum-setup", required_argument, nullptr, GetDrumSetup},
    {"input", required_argument, nullptr, Input},
    {"follow-transport", no_argument, nullptr, FollowTransportOption},
    {"module", required_argument, nullptr, ModuleOption},
    {"help", no_argument, nullptr, 'h'},
    {"version", no_argument, nullptr, 'v'},
    {nullptr, 0, nullptr, 0},
};
// -v as in the window program; -V as before.
constexpr const char* ShortOptions = ":o:hvV";

std::string UsageText() {
  // Format puts the program name in for each %1, so the name stays out of the translated text.
  return Format(_("Usage: %1 [OPTION...] PATTERN.dat\n"
                  "       %1 --base=PATTERN.dat [OPTION...] SETUP.syx\n"
                  "       %1 --play=DEVICE [OPTION...] PATTERN.dat\n"
                  "       %1 --get-drum-setup=DEVICE [--input=SOURCE] PATTERN.dat\n"
                  "       %1 --list-devices\n"),
                {Program});
}

std::string HelpText() {
  // The text is joined from separately translated pieces. Only the first block of options passes
  // through Format here, since its %1 takes the format names; they come from RenderFormatNames, as
  // in the refusal of an unknown --format.
  return UsageText() + "\n" +
         _("Renders a Pulsimo drum pattern (.dat) to the MIDI stream the program plays: as text, as a\n"
           "standard MIDI file or as audio from the built-in synth; or plays it live on a device.\n") +
         "\n" +
         Format(_("  --format=FORMAT     %1: text, what live play sends, at the times it\n"
                  "                      sends it, one message a line (the default); a\n"
                  "                      standard MIDI file; a 16-bit stereo WAV file; or\n"
                  "                      the drum setup as GS system exclusive messages.\n"
                  "                      The MIDI file and the WAV start on a bar line (the\n"
                  "                      MIDI file after a setup bar for the GS Reset); the\n"
                  "                      MIDI file ends at the end of its last bar, the WAV\n"
                  "                      once its last hit has rung out (with --loop at\n"
                  "                      the end of its last bar)\n"
                  "  -o, --output=FILE   write to FILE in place of standard output; FILE is\n"
                  "                      replaced only once the whole output is done\n"
                  "  --bars=N            bars to play, 1 to 1000 (default 1)\n"
                  "  --ticks=N           steps to play, 0 to 100000, in place of --bars\n"
                  "  --loop              with --format=wav: exactly the bars long, the tail\n"
                  "                      that rings past the end folded onto the start\n"
                  "  --volume=V          the channel volume, 0 to 127 (default 100)\n"
                  "  --changed-only      before each hit only the kit, NRPNs and volume that\n"
                  "                      differ from what was last sent (for 5-pin MIDI)\n"
                  "  --drum-setup        with --format=mid: the drum setup as system\n"
                  "                      exclusive messages in the setup bar, and no NRPN\n"
                  "  --soundfont=FILE    the built-in synth plays FILE in place of the\n"
                  "                      installed SoundFonts\n"
                  "  --play=DEVICE       plays live on DEVICE, a name or a number that\n"
                  "                      --list-devices shows\n"
                  "  --list-devices      lists the output devices, a number and a name a line\n"
                  "  -h, --help          shows this help\n"
                  "  -v, --version       shows the version\n"),
                {RenderFormatNames()}) +
         _("  --module=MODULE     gs (the default) or xg: the module the messages are\n"
           "                      for (its reset, kits and drum parameters), and the\n"
           "                      pattern file written for\n") +
         _("  --follow-transport  with --play: starts and stops with the JACK transport,\n"
           "                      step 1 on a timebase master's bar lines at its tempo;\n"
           "                      ends when the transport stops, or after --bars\n") +
         _("  --gain=DB           with --format=wav: the samples' gain in dB, -60 to 20\n"
           "                      (default 0), to bring a mix past full scale under it\n"
           "  --wav-format=F      with --format=wav: s16 (16-bit, the default), s24\n"
           "                      (24-bit) or f32 (32-bit float, which cannot clip)\n") +
         _("  --format=dat        the input as a pattern file, as the program saves it\n"
           "  --base=FILE         with a .syx input: the pattern whose tracks its drum\n"
           "                      setup messages set the values of (every track of the\n"
           "                      note each names); what the file held is told on\n"
           "                      standard error\n"
           "  --get-drum-setup=DEVICE  asks the GS module on DEVICE for the drum setup\n"
           "                      of each track's note and writes the pattern with\n"
           "                      what came back; the module's MIDI out goes to\n"
           "                      Pulsimo:in\n"
           "  --input=SOURCE      with --get-drum-setup: connects SOURCE (as\n"
           "                      JACK:client:port or ALSA:client:port) to Pulsimo:in\n"
           "  --into=SONG.mid     with --format=mid: a copy of SONG.mid with the\n"
           "                      pattern's drum setup in front of its first note, in\n"
           "                      place of the drum setup it had, all else unchanged\n"
           "A standard MIDI file in place of PATTERN.dat gives its drum part (channel\n"
           "10) as the pattern: its most used notes, their values before their first\n"
           "hit, the kit, the tempo and the first bar with a hit.\n") +
         "\n" + _("Exit status: 0 done, 1 the pattern or the output failed, 2 bad arguments.\n");
}

std::string BadValueText(std::string_view option, std::string_view value, std::string_view wanted) {
  // The value is %2 and the option %3, the reverse of the parameter order. For option "bars" and
  // value "0" the text reads: pulsimo-render: the value '0' of --bars is not a whole number from 1
  // to 1000.
  return Format(_("%1: the value '%2' of --%3 is not %4"), {Program, value, option, wanted});
}

std::int32_t NumberIn(std::string_view option, const char* value, std::int32_t low, std::int32_t high) {
  // No result covers both text that is no whole number and a number outside low to high, both ends
  // allowed. That is why the one message below names the range for either case.
  const auto n = WholeNumberIn(value, low, high);
  if (!n)
    throw TBadArguments{BadValueText(
        option, value, Format(_("a whole number from %1 to %2"), {std::to_string(low), std::to_string(high)}))};
  return *n;
}

std::string NonEmpty(std::string_view option, const char* value) {
  // getopt_long refuses a missing value but accepts an empty one, as in --output= with nothing
  // after the sign. Refused here, an empty text does not become a path or a device name.
  if (!*value) throw TBadArguments{BadValueText(option, value, _("a name"))};
  return value;
}

// What the command line asks for.
struct TCommand {
  // Run is the starting value, and ParseArguments changes it only for the other three. Args is
  // meant for Run: Help and Version can return with it half filled and unchecked.
  enum { Run, Help, Version, List } What = Run;
  TRenderArguments Args;
};

// Throws TBadArguments.
TCommand ParseArguments(int argc, char** argv) {
  TCommand command;
  TRenderArguments& args = command.Args;
  bool list = false;
  // Full names are stored whatever the user typed: -o is kept as --output, and a shortened --vol,
  // which getopt_long accepts, as --volume. The searches after the loop depend on that spelling.
  std::vector<std::string> given;  // the options besides --list-devices, as named
  std::optional<std::int32_t> bars;
  opterr = 0;  // the messages are the program's own, in the user's language
  // Starts the scan at the first word after the program name.
  optind = 1;
  for (;;) {
    // getopt_long normally moves words that are no options to the end of argv, so the pattern may
    // stand before or between the options. The value of the option just read is in optarg.
    const int code = getopt_long(argc, argv, ShortOptions, LongOptions, nullptr);
    // Reached when no options are left, also after a bare "--". From optind on, argv then holds
    // the words that are no options.
    if (code == -1) break;
    switch (code) {
      case Ticks:
        args.Ticks = NumberIn("ticks", optarg, 0, 100000);
        args.Counted = true;
        given.push_back("--ticks");
        break;
      case FollowTransportOption:
        args.FollowTransport = true;
        given.push_back("--follow-transport");
        break;
      case Bars:
        // Kept apart from args.Ticks until the loop is done, so that the order of --bars and
        // --ticks does not decide which one counts before the conflict is refused.
        bars = NumberIn("bars", optarg, 1, MaxExportBars);
        args.Counted = true;
        given.push_back("--bars");
        break;
      case Loop:
        args.Loop = true;
        given.push_back("--loop");
        break;
      case Volume:
        args.Volume = NumberIn("volume", optarg, 0, 127);
        given.push_back("--volume");
        break;
      case FormatOption: {
        given.push_back("--format");
        // A pattern file is text, written as it comes.
        args.WritePattern = std::string_view(optarg) == "dat";
        // When --format is given more than once the last one wins. WritePattern is set anew each
        // time, and Format goes back to Text here, so that --format=wav followed by --format=dat
        // leaves nothing of the WAV choice for the checks below.
        if (args.WritePattern) {
          args.Format = TRenderFormat::Text;
          break;
        }
        const auto format = RenderFormatNamed(optarg);
        // RenderFormatNames does not cover dat, which is handled above and no TRenderFormat of its
        // own, so it is added to the list by hand.
        if (!format) throw TBadArguments{BadValueText("format", optarg, RenderFormatNames() + "|dat")};
        args.Format = *format;
        break;
      }
      case Base:
        args.Base = std::filesystem::path(NonEmpty("base", optarg));
        given.push_back("--base");
        break;
      case Into:
        args.Into = std::filesystem::path(NonEmpty("into", optarg));
        given.push_back("--into");
        break;
      case GetDrumSetup:
        args.GetDrumSetup = NonEmpty("get-drum-setup", optarg);
        given.push_back("--get-drum-setup");
        break;
      case Input:
        args.Input = NonEmpty("input", optarg);
        given.push_back("--input");
        break;
      case 'o':
        // "-" is standard output, as for the system's other tools.
        if (NonEmpty("output", optarg) == "-")
          args.Output.reset();
        else
          args.Output = std::filesystem::path(optarg);
        // Recorded for "-" too, although Output is then empty. So --list-devices refuses "-o -",
        // while --play, which looks at Output, accepts it.
        given.push_back("--output");
        break;
      case Play:
        args.Play = NonEmpty("play", optarg);
        given.push_back("--play");
        break;
      case SoundFontOption:
        args.SoundFont = std::filesystem::path(NonEmpty("soundfont", optarg));
        given.push_back("--soundfont");
        break;
      // Not put in given, which therefore holds what conflicts with it; the first entry is the one
      // the refusal names.
      case ListDevices: list = true; break;
      case ModuleOption:
        if (std::string_view(optarg) == "gs")
          args.Module = TModuleProfile::Gs;
        else if (std::string_view(optarg) == "xg")
          args.Module = TModuleProfile::Xg;
        else
          throw TBadArguments{BadValueText("module", optarg, _("gs or xg"))};
        break;
      case ChangedOnly:
        args.Sends.ChangedOnly = true;
        given.push_back("--changed-only");
        break;
      case DrumSetup:
        args.Sends.DrumSetup = true;
        given.push_back("--drum-setup");
        break;
      case Gain: {
        char* end = nullptr;
        // strtod reports a number out of its range only through errno and does not clear it on
        // success, so an older error would make a good value look bad.
        errno = 0;
        const double db = std::strtod(optarg, &end);
        // The empty text is tested apart, because strtod then stops at once with *end at zero, as
        // after a good number. "6dB" fails on the 'd' left over. The range is written as a negated
        // "inside" so that NaN, for which both comparisons are false, is refused as well.
        if (!*optarg || *end || errno != 0 || !(db >= -60 && db <= 20))
          throw TBadArguments{BadValueText("gain", optarg, _("a number of dB from -60 to 20"))};
        args.Samples.GainDb = db;
        given.push_back("--gain");
        break;
      }
      case WavFormat: {
        static constexpr std::pair<std::string_view, TWavSampleFormat> Formats[] = {
            {"s16", TWavSampleFormat::S16}, {"s24", TWavSampleFormat::S24}, {"f32", TWavSampleFormat::F32}};
        const auto found = std::find_if(std::begin(Formats), std::end(Formats),
                                        [](const auto& f) { return f.first == std::string_view(optarg); });
        if (found == std::end(Formats)) throw TBadArguments{BadValueText("wav-format", optarg, "s16|s24|f32")};
        args.Samples.Format = found->second;
        given.push_back("--wav-format");
        break;
      }
      // Returns at once: later options are not read and the checks after the loop are skipped, so
      // --help works without a pattern. A bad value before it is still refused, as in --bars=0
      // --help.
      case 'h': command.What = TCommand::Help; return command;
      case 'v':
      case 'V': command.What = TCommand::Version; return command;
      case ':':
        // getopt_long has stepped past the option that lacks its value.
        throw TBadArguments{Format(_("%1: the option '%2' needs a value"), {Program, argv[optind - 1]})};
      // For an unknown short option optopt holds its letter, which matters when several are joined
      // in one word. For an unknown long one it is 0, and the word just passed in argv is used.
      default: {
        // The word as given, "--name=value" cut at its value; a short one alone.
        std::string word = optopt ? std::string("-") + char(optopt) : std::string(argv[optind - 1]);
        // So --tempo=90 is told as '--tempo'.
        if (const std::size_t eq = word.find('='); eq != std::string::npos) word.erase(eq);
        throw TBadArguments{Format(_("%1: unknown option '%2'"), {Program, word})};
      }
    }
  }
  // What is left from optind to argc are the words that are no options: one pattern is wanted,
  // none with --list-devices.
  const int patterns = argc - optind;
  // Comes before the other checks, since listing needs no pattern and would otherwise be refused
  // for lacking one.
  if (list) {
    if (!given.empty())
      throw TBadArguments{
          Format(_("%1: --list-devices takes no other option; leave out %2"), {Program, given.front()})};
    if (patterns > 0) throw TBadArguments{Format(_("%1: --list-devices takes nothing else"), {Program})};
    command.What = TCommand::List;
    return command;
  }
  if (bars) {
    if (std::find(given.begin(), given.end(), "--ticks") != given.end())
      throw TBadArguments{Format(_("%1: --bars and --ticks count the same thing; give one"), {Program})};
    // Widened to 64 bits before the multiplication. Converting only here, after the conflict
    // check, means Ticks holds steps whichever option was given.
    args.Ticks = std::int64_t{*bars} * StepCount;
  }
  if (args.Loop && args.Format != TRenderFormat::Wav)
    throw TBadArguments{Format(_("%1: --loop is for --format=wav"), {Program})};
  // Comes before the checks for one format only, so that --drum-setup with --format=dat is told it
  // does not apply to dat. Format is Text in this case, and the check further down would point to
  // --format=mid instead.
  if (args.WritePattern)
    for (const char* renderOnly : {"--loop", "--changed-only", "--drum-setup", "--gain", "--wav-format", "--volume"})
      if (std::find(given.begin(), given.end(), renderOnly) != given.end())
        throw TBadArguments{Format(_("%1: %2 does not apply to --format=dat; leave it out"), {Program, renderOnly})};
  // A list of what is allowed, not of what is refused: an option newly recorded in given is
  // refused here until it is added to the three names.
  if (args.GetDrumSetup)
    for (const std::string& option : given)
      if (option != "--get-drum-setup" && option != "--input" && option != "--output")
        throw TBadArguments{
            Format(_("%1: --get-drum-setup takes only --input and --output; leave out %2"), {Program, option})};
  if (args.Input && !args.GetDrumSetup)
    throw TBadArguments{Format(_("%1: --input is for --get-drum-setup"), {Program})};
  if (args.Into && (args.Format != TRenderFormat::Midi || args.WritePattern))
    throw TBadArguments{Format(_("%1: --into is for --format=mid"), {Program})};
  // With --into, Render writes the song with the setup put in and never calls RenderPattern, so
  // options that shape or count the rendered steps would have no effect.
  if (args.Into)
    for (const char* notInto : {"--changed-only", "--drum-setup", "--ticks", "--bars", "--volume"})
      if (std::find(given.begin(), given.end(), notInto) != given.end())
        throw TBadArguments{Format(_("%1: %2 does not apply to --into; leave it out"), {Program, notInto})};
  if (args.Sends.DrumSetup && args.Format != TRenderFormat::Midi)
    throw TBadArguments{Format(_("%1: --drum-setup is for --format=mid"), {Program})};
  // Needs the search in given, because Samples alone cannot tell a default from the same value
  // typed by the user.
  for (const char* wavOnly : {"--gain", "--wav-format"})
    if (args.Format != TRenderFormat::Wav && std::find(given.begin(), given.end(), wavOnly) != given.end())
      throw TBadArguments{Format(_("%1: %2 is for --format=wav"), {Program, wavOnly})};
  if (patterns == 0) throw TBadArguments{Format(_("%1: no pattern file is given"), {Program})};
  if (patterns > 1) throw TBadArguments{Format(_("%1: one pattern file only"), {Program})};
  // The two checks above leave exactly one word, so argv[optind] exists.
  args.Pattern = std::filesystem::path(argv[optind]);
  if (args.Play && args.Output)
    throw TBadArguments{Format(_("%1: --play writes no file; leave out --output"), {Program})};
  if (args.FollowTransport && !args.Play)
    throw TBadArguments{Format(_("%1: --follow-transport is for --play"), {Program})};
  // Looks for the option and not the value: Format is Text by default, so --format=text could not
  // be noticed otherwise.
  if (args.Play && std::find(given.begin(), given.end(), "--format") != given.end())
    throw TBadArguments{Format(_("%1: --format does not apply to --play; leave it out"), {Program})};
  // A MIDI file or a WAV is no text for a terminal.
  if (!args.Play && !args.Output && args.Format != TRenderFormat::Text && args.Format != TRenderFormat::DrumSetup &&
      isatty(STDOUT_FILENO))
    throw TBadArguments{
        Format(_("%1: a %2 file would go to the terminal; give -o FILE or send standard output to a file or a pipe"),
               {Program, args.Format == TRenderFormat::Wav ? "WAV" : "MIDI"})};
  return command;
}

const char* SameAsPatternText() { return _("It is the pattern file being read"); }

// What a failed output says: the file's save failure, or standard output's.
std::string OutputFailureText(const TRenderArguments& args, std::string_view reason) {
  // The same reason is worded for the place it concerns. Output is empty when standard output was
  // the target.
  if (args.Output) return CannotSaveFileText(*args.Output, reason);
  return Format(_("Cannot write to standard output: %1"), {reason});
}

// A standard output prepared in the temporary folder, which could not take it.
std::string CannotStageText(const std::filesystem::path& folder, std::string_view reason) {
  return Format(_("Cannot write to standard output: the temporary folder \"%1\" cannot take the output: %2"),
                {folder.string(), reason});
}

// Whether two paths name one file, links followed.
bool SameFile(const std::filesystem::path& a, const std::filesystem::path& b) {
  struct stat sa {
  }, sb{};
  // Device and inode together identify a file, so a symbolic link or a second hard link to it
  // counts as the same. When either path cannot be looked up, as with an output that does not
  // exist yet, the answer is false.
  return stat(a.c_str(), &sa) == 0 && stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

// The pattern the input gives: a pattern file, or a .syx's drum setup on the
// --base pattern (what it held told on standard error). False when it gives
// none, and it is told why.
bool LoadInput(const TRenderArguments& args, TDrumPattern& pattern, IMessageBoxes& boxes) {
  const std::filesystem::path& input = *args.Pattern;
  const TMidiFileKind kind = MidiFileKindOf(input);
  // The kind is settled first, so --base next to a pattern or a song is refused and not silently
  // ignored.
  if (kind != TMidiFileKind::SystemExclusive && args.Base) {
    boxes.ShowMessage(Format(_("%1: --base is for a .syx input; %2 is none"), {Program, input.string()}));
    return false;
  }
  std::string why;
  switch (kind) {
    case TMidiFileKind::Neither: return OpenPattern(pattern, input, boxes);
    case TMidiFileKind::Song: {
      // Its drum part.
      std::optional<TDrumPartImport> import;
      // Reading and importing both put their reason in why, so one test of import below covers a
      // song that cannot be read and one whose drum part cannot be taken.
      if (const std::optional<TMidiFile> song = ReadSongFile(input, &why)) import = ImportDrumPart(*song, &why);
      if (!import) {
        boxes.ShowMessage(CannotOpenFileText(input, why));
        return false;
      }
      pattern.SetContent(import->Content);
      std::cerr << DrumPartImportText(*import) << '\n';
      return true;
    }
    // Left to the code after the switch, the only kind that needs a second file.
    case TMidiFileKind::SystemExclusive: break;
  }
  if (!args.Base) {
    boxes.ShowMessage(CannotOpenFileText(
        input, _("A .syx file sets the values of a pattern's tracks: give the pattern with --base=PATTERN.dat")));
    return false;
  }
  // The base pattern must be open before the setup is read: ReadDrumSetupFile works on its
  // content, whose tracks take the values.
  if (!OpenPattern(pattern, *args.Base, boxes)) return false;
  const std::optional<TDrumSetupImport> import = ReadDrumSetupFile(input, pattern.Content(), &why);
  if (!import) {
    boxes.ShowMessage(CannotOpenFileText(input, why));
    return false;
  }
  // Reached only with a complete import. The caller's pattern takes the new content in one step,
  // and the report on standard error follows it.
  pattern.SetContent(import->Content);
  std::cerr << DrumSetupImportText(*import, input.filename().string()) << '\n';
  return true;
}

int Render(const TRenderArguments& args) {
  TConsoleBoxes boxes(std::cerr);
  TDrumPattern pattern;
  pattern.SetVolume(args.Volume);
  pattern.SetModule(args.Module);
  if (!LoadInput(args, pattern, boxes)) return 1;
  // A copy of a song with the pattern's drum setup in front of its first note.
  std::optional<TSongDrumSetup> song;
  // Done before any output is opened, so a song that cannot take the setup ends the run without
  // touching the target.
  if (args.Into) {
    std::string why;
    const std::vector<TDrumSetupMessage> setup = DrumSetupMessages(pattern.Snapshot());
    if (const std::optional<TMidiFile> file = ReadSongFile(*args.Into, &why)) {
      if (setup.empty())
        why = _("No track has an instrument: there is no drum setup");
      else
        song = PutDrumSetupIntoSong(*file, setup, &why);
    }
    // Three cases end here, each with its text in why: the song could not be read, the pattern
    // gives no setup messages, or PutDrumSetupIntoSong returned nothing.
    if (!song) {
      boxes.ShowMessage(CannotOpenFileText(*args.Into, why));
      return 1;
    }
    std::cerr << SongDrumSetupText(*song, static_cast<int>(setup.size()), args.Into->filename().string()) << '\n';
  }
  // The text is what live play sends; the MIDI file and the WAV are laid out on the beat.
  std::optional<std::uint64_t> sessionMs;
  // song stands here for --into. Its Format is Midi, so without this test it would get the layout
  // of a pattern export, which is not what is written.
  if (args.Format == TRenderFormat::DrumSetup || args.WritePattern || song) {
    sessionMs = 0;  // the messages alone
  } else if (args.Format == TRenderFormat::Text) {
    // The step interval times the steps: 16 steps of 125 ms make 2000 ms. Without an interval
    // sessionMs stays empty and the refusal below is reached.
    if (const auto interval = PatternStepInterval(pattern))
      sessionMs = static_cast<std::uint64_t>(args.Ticks) * *interval;
  } else if (const auto layout = ExportLayoutFor(pattern, args.Format, args.Ticks, args.Sends)) {
    sessionMs = static_cast<std::uint64_t>(MillisecondsSincePlay(layout->End()));
  }
  // Empty is not the same as 0: 0 is a valid length for messages alone, while empty means that no
  // step interval or layout could be made from the pattern.
  if (!sessionMs) {
    boxes.ShowMessage(CannotOpenFileText());
    return 1;
  }

  // A WAV file's sizes are 32-bit: a render that could pass them is refused before it starts.
  if (const auto tooLong = TooLongFor(args.Format, *sessionMs, args.Samples.Format)) {
    boxes.ShowMessage(OutputFailureText(args, *tooLong));
    return 1;
  }
  // Must come before a TFileWriter exists, since committing one would put the render in the place
  // of the pattern. It also refuses --format=dat onto its own input.
  if (args.Output && SameFile(*args.Output, *args.Pattern)) {
    boxes.ShowMessage(OutputFailureText(args, SameAsPatternText()));
    return 1;
  }

  // A file is prepared apart and put in place whole at the end, so a failure
  // leaves no file and whatever was there before. Standard output takes text
  // as it comes; the other formats fill in sizes at the end, so they are
  // prepared apart too.
  try {
    // At most one of file, staging and seekable is filled. The checks after the render use this to
    // find out where the bytes went.
    std::optional<TFileWriter> file;
    std::optional<TStagingFile> staging;
    // Declared before direct, which writes through it. Destruction runs in reverse order, so the
    // buffer outlives the stream.
    std::optional<TFdOutputBuffer> seekable;
    std::optional<std::ostream> direct;
    if (args.Output) {
      file.emplace(*args.Output);
    } else if (args.Format != TRenderFormat::Text) {
      // A standard output that can seek takes the sizes filled in at the end itself.
      if (lseek(STDOUT_FILENO, 0, SEEK_CUR) >= 0) {
        seekable.emplace(STDOUT_FILENO);
        direct.emplace(&*seekable);
      } else {
        // A pipe cannot seek, so the output is built whole in a temporary file and copied to
        // standard output once it is complete.
        staging.emplace();
      }
    }
    // std::cout is left for text and pattern files going to standard output, which need no sizes
    // filled in later.
    std::ostream& out = file ? file->Out() : staging ? staging->Out() : direct ? *direct : std::cout;

    std::optional<TSoundFontPaths> fonts;
    // Checked whatever the format is, so an unusable --soundfont ends a text render too. Returning
    // here leaves a prepared file uncommitted.
    if (!ChosenSoundFonts(args, fonts)) return 1;
    // Streams report only that they failed, not why. Cleared here, errno can give the reason of a
    // later failed write to std::cout, and a leftover from earlier calls is not reported in its
    // place.
    errno = 0;
    if (song)
      out << WriteMidiFile(song->Song);
    else if (args.WritePattern)
      out << FormatPattern(pattern);
    else
      RenderPattern(
          pattern, args.Ticks, args.Format, out, fonts,
          {args.Loop, args.Samples, [](const std::string& notice) { std::cerr << notice << '\n'; }, args.Sends});
    // Pushes what the stream still holds to its destination before the success of that destination
    // is judged. Without it the last bytes could fail after the check, or be missing from the
    // copy.
    out.flush();
    if (file) {
      // The only place where the prepared file replaces the target. A return or an exception
      // before this point skips it.
      file->Commit();
    } else if (staging) {
      // What the temporary folder could not take is told as its own.
      if (!staging->Flush()) {
        // errno is read straight after the failed Flush, before other work can change it. The text
        // names the temporary folder, so a full one is not mistaken for trouble with standard
        // output.
        boxes.ShowMessage(CannotStageText(staging->Folder(), SystemReasonText(errno)));
        return 1;
      }
      // From here a failure is standard output's own, so it is thrown for the handler below to
      // word, unlike the failed Flush above.
      if (!staging->CopyTo(STDOUT_FILENO)) throw std::system_error(errno, std::generic_category());
    } else if (seekable) {
      // The buffer keeps its own error number, so this does not depend on errno still being intact
      // after the render.
      if (seekable->Error() != 0) throw std::system_error(seekable->Error(), std::generic_category());
    } else if (!out) {
      // EIO stands in when the stream failed but left errno at 0, so that a failure is not
      // reported with the text for success.
      throw std::system_error(errno ? errno : EIO, std::generic_category());
    }
  } catch (const std::system_error& e) {
    boxes.ShowMessage(OutputFailureText(args, SystemReasonText(e.code().value())));
    return 1;
  } catch (const std::bad_alloc&) {
    boxes.ShowMessage(OutputFailureText(args, SystemReasonText(ENOMEM)));
    return 1;
  } catch (const std::length_error&) {
    // Thrown by the standard containers when a size passes their limit; told as a file that is too
    // large.
    boxes.ShowMessage(OutputFailureText(args, SystemReasonText(EFBIG)));
    return 1;
  }
  return 0;
}

}  // namespace
}  // namespace pulsimo

int main(int argc, char** argv) {
  using namespace pulsimo;
  PrepareOutputEnvironment();
  // Has to come before the first use of the standard streams to be sure of taking effect.
  // std::cout then buffers on its own, so the code flushes it before judging whether a write
  // succeeded.
  std::ios::sync_with_stdio(false);
  // Before ParseArguments, whose refusals are translated texts.
  UseTranslations(ProgramShareFolder() / "locale", TTextEncoding::Locale);
  TCommand command;
  try {
    command = ParseArguments(argc, argv);
  } catch (const TBadArguments& bad) {
    std::cerr << bad.Text << '\n' << UsageText();
    return 2;
  }
  switch (command.What) {
    // Flushed before the exit status is chosen, so help sent to a full disk or a closed pipe gives
    // 1 and not 0.
    case TCommand::Help: std::cout << HelpText(); return std::cout.flush() ? 0 : 1;
    case TCommand::Version: std::cout << VersionText(Program); return std::cout.flush() ? 0 : 1;
    case TCommand::List: return RunListDevices(std::cout, std::cerr);
    case TCommand::Run: break;
  }
  const TRenderArguments& args = command.Args;
  try {
    if (args.GetDrumSetup)
      return RunGetDrumSetup({*args.GetDrumSetup, args.Input, *args.Pattern, args.Output}, std::cerr);
    if (args.Play) {
      std::optional<TSoundFontPaths> fonts;
      // The message has already been shown, so only the status is left to return.
      if (!ChosenSoundFonts(args, fonts)) return 1;
      // Following, only --bars or --ticks ends play before the transport stops.
      const std::uint64_t ticks = args.FollowTransport && !args.Counted ? std::numeric_limits<std::uint64_t>::max()
                                                                        : static_cast<std::uint64_t>(args.Ticks);
      // Started without the signal handling set up below for Render: live play blocks the stop
      // signals itself and has to run before any other thread starts.
      return RunLivePlay(
          {*args.Play, ticks, args.Volume, *args.Pattern, fonts, args.Sends.ChangedOnly, args.FollowTransport},
          std::cerr);
    }
    // Ctrl-C, SIGTERM or the terminal going leave no half-written file behind.
    RemoveTemporaryFilesOnStopSignals();
    return Render(args);
  } catch (const std::bad_alloc&) {
    std::cerr << SystemReasonText(ENOMEM) << '\n';
    return 1;
  } catch (const std::exception& e) {
    std::cerr << e.what() << '\n';
    return 1;
  }
}
