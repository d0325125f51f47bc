// SPDX-License-Identifier: GPL-3.0-or-later
// pulsimo-render from outside: the built program, its output and exit status.

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <sstream>
#include <thread>

#include <gtest/gtest.h>

#include "core/version.h"
#include "files/pattern_file.h"
#include "midi/gs_messages.h"
#include "output/recording_output.h"
#include "sequencer/step_sequencer.h"
#include "tests/files/scratch_dir.h"
#include "tests/render/smf_reader.h"

// Runs the built pulsimo-render as a child process and checks its exit status, standard output,
// standard error and the files it leaves. A test writes a pattern into the fixture's scratch
// folder, starts the program on it, waits for its end and only then reads the results. Expected
// streams are either spelled out or made in this process by ticking the sequencer over the same
// file. Most tests go through the fixture's Run, which captures both streams; those that need an
// address-space limit or several runs at once use Start and Wait.
extern char** environ;

namespace pulsimo {
namespace {

using testing_files::ReadBytes;
using TRecordingBoxes = testing::TFakeBoxes;
using testing_files::TFileSizeLimit;
using testing_files::TScratchDir;
using testing_files::WriteBytes;
using testing_tools::ReadSmf;

const std::string Usage =
    "Usage: pulsimo-render [OPTION...] PATTERN.dat\n"
    "       pulsimo-render --base=PATTERN.dat [OPTION...] SETUP.syx\n"
    "       pulsimo-render --play=DEVICE [OPTION...] PATTERN.dat\n"
    "       pulsimo-render --get-drum-setup=DEVICE [--input=SOURCE] PATTERN.dat\n"
    "       pulsimo-render --list-devices\n";

struct TRun {
  int Status = -1;  // the exit status, or -1 when the program did not exit by itself
  std::string Out;
  std::string Err;
};

// Each ",False" is six characters long, which KickFile relies on when it cuts one off to make room
// for a step that is on.
const std::string Falses16 = [] {
  std::string s;
  for (int i = 0; i < 16; ++i) s += ",False";
  return s;
}();
// Has to stay below Falses16: namespace-scope strings in one source file are initialized in the
// order of their definitions, and this one is built from the other.
const std::string EmptyTrack = "false,-1,100" + Falses16 + ",0,0,0,0,0,0\r\n";

// Both output streams go to files rather than pipes, so the child can write any amount while the
// test just waits, without a full pipe blocking it. Tests that list the scratch folder must expect
// the names "stdout" and "stderr" in it.
class PulsimoRenderTest : public ::testing::Test {
 protected:
  // Standard output goes to a new file, or to an existing outFile (a device).
  // The program runs in the C locale unless locale gives its variables.
  TRun Run(const std::vector<std::string>& args, std::filesystem::path outFile = {},
           const std::vector<std::string>& locale = {}) {
    // An existing device is opened as it is, without O_CREAT or O_TRUNC. The flags must be chosen
    // before the next line gives an empty outFile its default name.
    const int outFlags = outFile.empty() ? O_WRONLY | O_CREAT | O_TRUNC : O_WRONLY;
    if (outFile.empty()) outFile = dir / "stdout";
    const auto errFile = dir / "stderr";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, outFile.c_str(), outFlags, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    std::vector<std::string> words = {PULSIMO_RENDER};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    // argv holds pointers into the strings of words, so words must not grow or change from here
    // until the program is started. The same goes for envp and variables below.
    for (auto& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    // The given variables come before the inherited ones, so a lookup that scans from the front
    // meets the caller's value first. Callers also use this for variables other than locale ones,
    // such as TMPDIR and JACK_DEFAULT_SERVER.
    std::vector<std::string> variables = locale;
    for (char** e = environ; *e; ++e) {
      const std::string_view v = *e;
      // The prefix "LANG" without an equals sign also drops LANGUAGE, which could otherwise change
      // the language of the messages. With no locale given, nothing is left to choose one, and the
      // C locale applies.
      if (!v.starts_with("LANG") && !v.starts_with("LC_") && !v.starts_with("LOCPATH=")) variables.emplace_back(v);
    }
    std::vector<char*> envp;
    for (auto& v : variables) envp.push_back(v.data());
    envp.push_back(nullptr);
    pid_t pid = 0;
    TRun run;
    if (posix_spawn(&pid, PULSIMO_RENDER, &actions, nullptr, argv.data(), envp.data()) != 0) {
      ADD_FAILURE() << "cannot start " << PULSIMO_RENDER;
      return run;
    }
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    // The files are read only after the child has ended; before that they could be incomplete.
    waitpid(pid, &status, 0);
    // A child killed by a signal has no exit status, so Status keeps its -1 and differs from the
    // 0, 1 and 2 the tests expect.
    if (WIFEXITED(status)) run.Status = WEXITSTATUS(status);
    // Out stays empty for a device. Reading one back would tell nothing about the run, and
    // /dev/full delivers zero bytes without end.
    if (std::filesystem::is_regular_file(outFile)) run.Out = ReadBytes(outFile);
    run.Err = ReadBytes(errFile);
    return run;
  }

  std::string Pattern(const std::string& name, const std::string& text) {
    WriteBytes(dir / name, text);
    return (dir / name).string();
  }

  // GoogleTest builds a new fixture object for each test, so tests do not share this member and
  // may reuse file names such as "kick.dat".
  TScratchDir dir;
};

std::string Hex(const std::vector<std::uint8_t>& bytes) {
  std::string s;
  // Room for a space, two hex digits and the closing zero. The space in front of each byte lets
  // the result follow a time directly: 0 and F0 41 give "0 F0 41".
  char buf[4];
  for (std::uint8_t b : bytes) {
    std::snprintf(buf, sizeof buf, " %02X", b);
    s += buf;
  }
  return s;
}

// What the step tick sends for the file, told in the program's own text form:
// the pattern opened as the window opens it, ticked by hand.
std::string StepTickText(const std::string& file, int ticks, int volume) {
  TDrumPattern pattern;
  pattern.SetVolume(volume);
  TRecordingBoxes boxes;
  EXPECT_TRUE(OpenPattern(pattern, file, boxes));
  // Step k at k sixteenths of the tempo, exactly; the text rounds it to the millisecond.
  const std::int64_t tempo = std::stoi(pattern.Tempo());
  const auto at = [&](std::int64_t k) {
    return TMessageTime(std::chrono::nanoseconds((k * 15'000'000'000 + tempo / 2) / tempo));
  };
  TRecordingOutput sink;
  TStepSequencer sequencer(pattern, sink);
  sink.Send(at(0), GsReset);
  for (int k = 1; k <= ticks; ++k) sequencer.StepTick(at(k));
  // Stop one step after the last: its note-offs, then All Sound Off.
  const TMessageTime end = at(ticks > 0 ? ticks + 1 : 0);
  sequencer.Release(end);
  sink.SendShort(end, AllSoundOff);
  std::string text;
  for (const auto& m : sink.Messages)
    text += std::to_string(std::chrono::round<std::chrono::milliseconds>(m.At.time_since_epoch()).count()) +
            Hex(m.Bytes) + "\n";
  return text;
}

// Kick "36 Bass Drum 1" on step 1 at tempo 120, as a user would write it by hand.
std::string KickFile() {
  // The "True" takes the place of step 1, so substr(6) drops one ",False" and the track still has
  // 16 steps. The line stops there, without the six values that EmptyTrack has at its end.
  std::string text = "120 , 0\r\nfalse,1,100,True" + Falses16.substr(6) + "\r\n";
  // Starts at 1 because the kick line above is already the first track.
  for (int t = 1; t < TrackCount; ++t) text += EmptyTrack;
  return text;
}

TEST_F(PulsimoRenderTest, PrintsTheStreamOfOneKick) {
  const auto file = Pattern("kick.dat", KickFile());
  auto burst = [](int time) {
    std::string lines;
    for (const char* m : {"C9 00",    "B9 63 18", "B9 62 24", "B9 06 40", "B9 63 1A", "B9 62 24", "B9 06 7F",
                          "B9 63 1C", "B9 62 24", "B9 06 40", "B9 63 1D", "B9 62 24", "B9 06 00", "B9 63 1E",
                          "B9 62 24", "B9 06 00", "B9 63 1F", "B9 62 24", "B9 06 00", "B9 07 5A", "99 24 64"})
      lines += std::to_string(time) + " " + m + "\n";
    return lines;
  };
  const TRun run = Run({"--volume", "90", "--ticks", "17", file});
  EXPECT_EQ(run.Status, 0);
  EXPECT_EQ(run.Err, "");
  EXPECT_EQ(run.Out, "0 F0 41 10 42 12 40 00 7F 00 41 F7\n" + burst(125) + "250 99 24 00\n" + burst(2125) +
                         "2250 99 24 00\n2250 B9 78 00\n");
}

// Several tracks, a muted one, an empty and a zero velocity, hex numbers,
// parameters from the file and from the defaults, and the loop's wrap.
std::string RichFile() {
  return "$61,3\r\n"  // tempo 97: 154 ms
         "false,1,100,True,False,False,False,True,False,False,False,True,False,False,False,True,False,False,False\r\n"
         "false,3,90,False,False,False,False,True,False,False,False,False,False,False,False,True,False,False,False,"
         "64,99,$20,127,10,5\r\n"
         "true,7,100,True,True,True,True,True,True,True,True,True,True,True,True,True,True,True,True\r\n"
         "false,11,,True,False,True,False,True,False,True,False,True,False,True,False,True,False,True,False\r\n"
         "false,46,0,False,False,False,False,False,False,False,False,False,False,False,False,False,False,False,True\r\n"
         "false 20 127 True True False False True True False False True True False False True True False False\r\n" +
         EmptyTrack + EmptyTrack;
}

TEST_F(PulsimoRenderTest, PrintsExactlyWhatTheStepTickSends) {
  const auto file = Pattern("rich.dat", RichFile());
  for (int ticks : {0, 1, 16, 20}) {
    const TRun run = Run({"--ticks", std::to_string(ticks), file});
    EXPECT_EQ(run.Status, 0) << ticks;
    EXPECT_EQ(run.Err, "") << ticks;
    EXPECT_EQ(run.Out, StepTickText(file, ticks, 100)) << ticks;
  }
  const TRun byDefault = Run({file});
  EXPECT_EQ(byDefault.Out, StepTickText(file, 16, 100));
  EXPECT_NE(byDefault.Out.find("\n2629 B9 78 00\n"), std::string::npos) << "(16 + 1) × 15000 / 97 ms";
}

TEST_F(PulsimoRenderTest, TheMidiFileHoldsTheSameStream) {
  const auto file = Pattern("rich.dat", RichFile());
  const auto mid = (dir / "out.mid").string();
  const TRun run = Run({"--format", "mid", "-o", mid, "--ticks", "20", file});
  EXPECT_EQ(run.Status, 0);
  EXPECT_EQ(run.Out, "");
  EXPECT_EQ(run.Err, "");

  const std::string bytes = ReadBytes(mid);
  const auto smf = ReadSmf(bytes);
  ASSERT_TRUE(smf) << "not a MIDI file this reader understands";
  EXPECT_EQ(smf->Format, 0);
  EXPECT_EQ(smf->Division, 480);
  // Microseconds per quarter note. Adding 48, half of 97 rounded down, makes the integer division
  // round to the nearest: 60000000 / 97 is 618556.7, and the result is 618557 rather than 618556.
  EXPECT_EQ(smf->Tempo, (60000000U + 48) / 97) << "the file's tempo is the pattern's, rounded";
  // The messages live play sends, in its order, but for the note-offs of its
  // first tick (nothing sounds yet in an export); at the end the last step's
  // notes are closed before All Sound Off.
  std::string messages;
  for (const auto& e : smf->Events) messages += Hex(e.Bytes) + "\n";
  std::string live;
  std::istringstream text(Run({"--ticks", "20", file}).Out);
  std::string firstTick;
  bool opening = true;  // the first tick's note-offs, still to be left out
  for (std::string line; std::getline(text, line);) {
    // The cut leaves the space at the front of bytes, so the text compares directly with what Hex
    // produces.
    const std::string time = line.substr(0, line.find(' ')), bytes = line.substr(line.find(' '));
    // The reset is at time 0, so the first other time seen is that of step 1, here 154.
    if (time != "0" && firstTick.empty()) firstTick = time;
    // Nine characters are three bytes, as in " 99 24 00": a note-on for channel 10 whose velocity,
    // from offset 6, is zero, which MIDI treats as a note-off.
    const bool noteOff = bytes.size() == 9 && bytes.substr(0, 3) == " 99" && bytes.substr(6) == " 00";
    if (opening && time == firstTick && noteOff) continue;
    // Only the note-offs ahead of the first tick's other messages are left out. Once one of those
    // has passed, opening is false and every later message is kept.
    if (time == firstTick && !noteOff) opening = false;
    live += bytes + "\n";
  }
  const std::string close = " B9 78 00\n";
  // Both streams must end in All Sound Off before it is cut from the comparison below. That
  // comparison covers just the length of the live text, because the file has the last step's
  // note-offs between that point and its end.
  ASSERT_EQ(live.substr(live.size() - close.size()), close);
  ASSERT_EQ(messages.substr(messages.size() - close.size()), close);
  EXPECT_EQ(messages.substr(0, live.size() - close.size()), live.substr(0, live.size() - close.size()));

  // The same file on standard output.
  EXPECT_EQ(Run({"--ticks", "20", "--format", "mid", file}).Out, bytes);
}

TEST_F(PulsimoRenderTest, BadArgumentsAreNamedWithTheUsageAndStatus2) {
  const auto file = Pattern("kick.dat", KickFile());
  // Each refusal's first line names what is wrong.
  const struct {
    std::vector<std::string> Args;
    std::string Said;
  } cases[] = {
      {{}, "no pattern file is given"},
      {{"--ticks"}, "the option '--ticks' needs a value"},
      {{"--ticks", "-1", file}, "the value '-1' of --ticks is not a whole number from 0 to 100000"},
      {{"--ticks=100001", file}, "the value '100001' of --ticks is not a whole number from 0 to 100000"},
      {{"--ticks", "ten", file}, "the value 'ten' of --ticks"},
      {{"--volume", "128", file}, "the value '128' of --volume is not a whole number from 0 to 127"},
      {{"--volume=", file}, "the value '' of --volume"},
      {{"--format", "wave", file}, "the value 'wave' of --format is not text|mid|wav"},
      {{"--format=TEXT", file}, "the value 'TEXT' of --format"},
      {{"-o", "", file}, "the value '' of --output is not a name"},
      {{"--loud", file}, "unknown option '--loud'"},
      {{"--loud=3", file}, "unknown option '--loud'"},
      {{"-q", file}, "unknown option '-q'"},
      {{file, file}, "one pattern file only"},
      {{"--ticks", "4", "--volume", "1"}, "no pattern file is given"},
      {{file, "-o"}, "the option '-o' needs a value"},
      {{"--play", "", file}, "the value '' of --play is not a name"},
      {{"--play", "0", "-o", "out.txt", file}, "--play writes no file; leave out --output"},
      {{"--play", "0"}, "no pattern file is given"},
      {{"--play", "0", "--format=mid", file}, "--format does not apply to --play; leave it out"},
      {{"--list-devices", file}, "--list-devices takes nothing else"},
      {{"--format", "dat", "--volume", "3", file}, "--volume does not apply to --format=dat; leave it out"},
      {{"--format=dat", "--changed-only", file}, "--changed-only does not apply to --format=dat; leave it out"},
      {{"--get-drum-setup=0", "--format=mid", file},
       "--get-drum-setup takes only --input and --output; leave out --format"},
      {{"--input=JACK:a:b", file}, "--input is for --get-drum-setup"},
      {{"--into=x.mid", file}, "--into is for --format=mid"},
  };
  for (const auto& c : cases) {
    const TRun run = Run(c.Args);
    const std::string shown = ::testing::PrintToString(c.Args);
    EXPECT_EQ(run.Status, 2) << shown;
    EXPECT_EQ(run.Out, "") << shown;
    EXPECT_EQ(run.Err.rfind("pulsimo-render: " + c.Said, 0), 0u) << shown << "\n" << run.Err;
    EXPECT_EQ(run.Err.substr(run.Err.find('\n') + 1), Usage) << shown;
  }
  // Help explains every option; the version is the build's.
  const TRun help = Run({"--help"});
  EXPECT_EQ(help.Status, 0);
  EXPECT_EQ(help.Out.rfind(Usage, 0), 0u) << help.Out;
  for (const char* option : {"--format=", "--output=", "--ticks=", "--volume=", "--soundfont=", "--play=",
                             "--list-devices", "--help", "--version"})
    EXPECT_NE(help.Out.find(option), std::string::npos) << option;
  const TRun version = Run({"--version"});
  EXPECT_EQ(version.Status, 0);
  EXPECT_EQ(version.Out.rfind(std::string("pulsimo-render (Pulsimo) ") + ProgramVersion + "\n", 0), 0u) << version.Out;
  EXPECT_NE(version.Out.find("GPL-3.0-or-later"), std::string::npos);

  // Both spellings of a value, options after the pattern, and a short -o.
  const TRun spelled = Run({file, "--format=mid", "--ticks", "20"});
  EXPECT_EQ(spelled.Status, 0);
  EXPECT_EQ(spelled.Out, Run({"--format", "mid", "--ticks=20", file}).Out);
  EXPECT_EQ(spelled.Out.substr(0, 4), "MThd");

  // Numbers by the program's one rule, and a pattern after "--".
  const TRun hex = Run({"--ticks", "$10", "--volume", "0x5A", "--", file});
  EXPECT_EQ(hex.Status, 0);
  EXPECT_EQ(hex.Out, Run({"--ticks", "16", "--volume", "90", file}).Out);
}

TEST_F(PulsimoRenderTest, ADrumSetupFileSetsTheValuesOfTheBasePatternsTracks) {
  // A snare with every value changed, its drum setup written, then read back
  // onto the same pattern with the defaults: the values come back, the rest is the base's.
  std::string text = "97,3\r\nfalse,3,90,True" + Falses16.substr(6) + ",52,0,127,64,1,126\r\n";
  for (int t = 1; t < TrackCount; ++t) text += EmptyTrack;
  const auto snare = Pattern("snare.dat", text);
  std::string baseText = text;
  baseText.replace(baseText.find(",52,0,127,64,1,126"), 18, ",64,127,64,40,0,0");
  const auto base = Pattern("base.dat", baseText);
  const auto syx = (dir / "snare.syx").string();
  ASSERT_EQ(Run({"--format", "syx", "-o", syx, snare}).Status, 0);

  const TRun read = Run({"--format", "dat", "--base", base, syx});
  EXPECT_EQ(read.Status, 0) << read.Err;
  EXPECT_EQ(read.Out, Run({"--format=dat", snare}).Out);
  EXPECT_EQ(read.Err, "Drum setup read from snare.syx: 1 note, 6 values\n");
  // Any format takes it as its pattern.
  EXPECT_EQ(Run({"--format", "mid", "--base", base, syx}).Out, Run({"--format", "mid", snare}).Out);

  // What it cannot take is told, with status 1 and nothing written.
  const auto noSetup = (dir / "reset.syx").string();
  WriteBytes(noSetup, std::string("\xF0\x41\x10\x42\x12\x40\x00\x7F\x00\x41\xF7", 11));
  const struct {
    std::vector<std::string> Args;
    std::string Said;
  } refused[] = {
      {{"--format", "dat", syx},
       "Cannot open the file\n" + syx +
           ": A .syx file sets the values of a pattern's tracks: give the pattern with "
           "--base=PATTERN.dat\n"},
      {{"--format", "dat", "--base", base, noSetup},
       "Cannot open the file\n" + noSetup + ": No GS drum setup message in it\n"},
      {{"--format", "dat", "--base", base, snare},
       "pulsimo-render: --base is for a .syx input; " + snare + " is none\n"},
  };
  for (const auto& c : refused) {
    const TRun run = Run(c.Args);
    EXPECT_EQ(run.Status, 1) << ::testing::PrintToString(c.Args);
    EXPECT_EQ(run.Out, "");
    EXPECT_EQ(run.Err, c.Said);
  }
}

TEST_F(PulsimoRenderTest, SpeaksTheLanguageOfTheLocale) {
  // LOCPATH makes the C library look for its locales in the test's own folder, so the test does
  // not depend on which ones the system has installed.
  const std::string locales = std::string("LOCPATH=") + PULSIMO_TEST_LOCALES;
  const std::vector<std::string> japanese = {"LANG=ja_JP.UTF-8", locales};
  const std::vector<std::string> english = {"LANG=en_US.UTF-8", locales};
  const auto missing = (dir / "missing.dat").string();

  // The second line names the file and why, in the same language.
  EXPECT_EQ(Run({missing}, {}, japanese).Err,
            "ファイルを開けません\n" + missing + ": 指定されたパスが見つかりません\n");
  const std::string inEnglish = "Cannot open the file\n" + missing + ": The path cannot be found\n";
  EXPECT_EQ(Run({missing}, {}, english).Err, inEnglish);
  // LC_ALL overrides LANG, as everywhere.
  EXPECT_EQ(Run({missing}, {}, {"LC_ALL=en_US.UTF-8", "LANG=ja_JP.UTF-8", locales}).Err, inEnglish);

  // A kit the installed SoundFonts lack is told, in the same words as in the window.
  const std::string kick = KickFile();
  // Keeps KickFile's tracks and replaces only its first line. The second number there selects the
  // kit: 9 leads to the message about kit 50, while the 0 of the unchanged file must give no
  // message.
  const std::string ethnic = Pattern("ethnic.dat", "120,9\r\n" + kick.substr(kick.find('\n') + 1));
  const auto wav = (dir / "ethnic.wav").string();
  EXPECT_EQ(Run({"--format", "wav", "-o", wav, ethnic}, {}, english).Err,
            "kit 50 Ethnic is not in the SoundFont; 01 Standard plays\n");
  EXPECT_EQ(Run({"--format", "wav", "-o", wav, ethnic}, {}, japanese).Err,
            "キット 50 Ethnic は SoundFont にありません。01 Standard が鳴ります\n");
  EXPECT_EQ(Run({"--format", "wav", "-o", wav, Pattern("standard.dat", kick)}, {}, english).Err, "");

  // The pattern is missing as well, yet the status is 2 and not 1: the arguments are checked
  // before the file is opened.
  const TRun bad = Run({"--ticks=ten", missing}, {}, japanese);
  EXPECT_EQ(bad.Status, 2);
  EXPECT_EQ(bad.Err.substr(0, bad.Err.find('\n')),
            "pulsimo-render: --ticks の値 'ten' は 0 から 100000 までの整数ではありません");
  EXPECT_EQ(Run({"--help"}, {}, japanese).Out.rfind("使い方: pulsimo-render", 0), 0u);
}

TEST_F(PulsimoRenderTest, AFileThatFailsToReadGivesStatus1AndNoOutput) {
  std::string shortFile = KickFile();
  // KickFile ends with an EmptyTrack, so this removes exactly the last line and leaves the file
  // one track short.
  shortFile.resize(shortFile.size() - EmptyTrack.size());
  // The last case is a folder. The binary text is given its length, 5, because it contains a zero
  // byte at which a plain C string would end. For "tempo0.dat", substr(3) takes off the "120" so
  // that a "0" can stand there.
  const std::string cases[] = {
      (dir / "missing.dat").string(),
      Pattern("empty.dat", ""),
      Pattern("short.dat", shortFile),
      Pattern("tempo0.dat", "0" + KickFile().substr(3)),
      Pattern("binary.dat", std::string("\xFF\xFE\x00\x01\"", 5)),
      dir.Path.string(),
  };
  for (const auto& file : cases) {
    for (const char* format : {"text", "mid"}) {
      const auto out = dir / "never.out";
      const TRun run = Run({"--format", format, "-o", out.string(), file});
      EXPECT_EQ(run.Status, 1) << file;
      // Only the start is compared, up to the colon after the file name, since the reason differs
      // from case to case.
      EXPECT_EQ(run.Err.rfind("Cannot open the file\n" + file + ": ", 0), 0u) << run.Err;
      // The output must not even be created when the pattern cannot be read; an empty file left
      // behind could pass for a result.
      EXPECT_FALSE(std::filesystem::exists(out)) << file;
      const TRun toStdout = Run({"--format", format, file});
      EXPECT_EQ(toStdout.Status, 1) << file;
      EXPECT_EQ(toStdout.Out, "") << file;
    }
  }
}

TEST_F(PulsimoRenderTest, AnOutputThatCannotBeWrittenGivesStatus1) {
  const auto file = Pattern("kick.dat", KickFile());
  const auto target = dir / "no folder" / "out.mid";
  const TRun run = Run({"--format", "mid", "-o", target.string(), file});
  EXPECT_EQ(run.Status, 1);
  EXPECT_EQ(run.Err, "Cannot save the file \"" + target.string() + "\": The path cannot be found\n");

  // A write that fails half way (the file-size limit, inherited by the
  // program, stands in for a full disk): an old file is left, a new one removed.
  const auto fresh = dir / "fresh.txt", old = dir / "old.txt";
  WriteBytes(old, "old");
  // Declared outside the block so that the results outlive the limit object and are checked after
  // it is gone.
  TRun toFresh, toOld;
  {
    // The text of one round of the kick is 332 bytes: 35 for the reset, 270 for the 21 messages of
    // the step, 13 for the note-off and 14 for All Sound Off. A limit of 300 therefore stops the
    // write near its end.
    const TFileSizeLimit limit(300);
    ASSERT_TRUE(limit.Set());
    toFresh = Run({"-o", fresh.string(), file});
    toOld = Run({"-o", old.string(), file});
  }
  EXPECT_EQ(toFresh.Status, 1);
  EXPECT_EQ(toFresh.Err, "Cannot save the file \"" + fresh.string() + "\": The file is too large\n");
  EXPECT_FALSE(std::filesystem::exists(fresh));
  EXPECT_EQ(toOld.Status, 1);
  EXPECT_TRUE(std::filesystem::exists(old));

  // Writing to /dev/full fails as on a full disk. The skip stands this late so that the checks
  // above still run on a system without that device.
  if (!std::filesystem::is_character_file("/dev/full")) GTEST_SKIP() << "no /dev/full";
  const TRun full = Run({file}, "/dev/full");
  EXPECT_EQ(full.Status, 1);
  EXPECT_EQ(full.Err, "Cannot write to standard output: There is not enough space on the disk\n");
}

// Every track on every step at tempo 999: the busiest pattern there is.
std::string BusyFile(const std::string& tempo = "999") {
  std::string text = tempo + ",0\r\n";
  // Each track gets a different drum, five numbers apart, with every step on. At tempo 999 a step
  // lasts 15000 / 999 = 15 ms, so a few thousand ticks give a long output in little playing time.
  for (int t = 0; t < TrackCount; ++t) {
    text += "false," + std::to_string(t * 5) + ",100";
    for (int s = 0; s < StepCount; ++s) text += ",True";
    text += ",64,100,64,127,0,0\r\n";
  }
  return text;
}

// Starts pulsimo-render with standard output to nowhere, standard error to
// errFile (empty: nowhere) and the address space limited to limitBytes (0: no
// limit); the pid.
pid_t Start(const std::vector<std::string>& args, const std::filesystem::path& errFile = {}, rlim_t limitBytes = 0) {
  // The argument list is built before the fork, so that the child has little to do before it
  // becomes the program. Unlike Run, this does not wait, and the child inherits the test's
  // environment unchanged.
  std::vector<std::string> words = {PULSIMO_RENDER};
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    const int null = open("/dev/null", O_RDWR);
    dup2(null, 0);
    dup2(null, 1);
    dup2(errFile.empty() ? null : open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600), 2);
    // Set in the child, so the test process itself is not limited, and as late as possible; the
    // limit stays in force across execv.
    if (limitBytes > 0) {
      const rlimit limit{limitBytes, limitBytes};
      setrlimit(RLIMIT_AS, &limit);
    }
    execv(PULSIMO_RENDER, argv.data());
    // Reached only when execv fails. _exit skips the exit handlers and buffered output copied from
    // the test process, and 126 differs from the statuses expected of the program.
    _exit(126);
  }
  return pid;
}

// Must be called once for each pid from Start. As in Run, -1 stands for a child that did not exit
// by itself.
int Wait(pid_t pid) {
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST_F(PulsimoRenderTest, OutputNamingItsOwnPatternIsRefused) {
  const auto file = Pattern("kick.dat", KickFile());
  std::filesystem::create_symlink(file, dir / "link.dat");
  // A hard link has its own name and is no link to follow, so neither comparing paths nor
  // resolving symbolic links would show that it is the pattern. The message must still give the
  // name the user typed.
  ASSERT_EQ(link(file.c_str(), (dir / "hard.dat").c_str()), 0);
  for (const std::string& out :
       std::vector<std::string>{file, (dir / "link.dat").string(), (dir / "hard.dat").string()}) {
    const TRun run = Run({"--format", "mid", "-o", out, file});
    EXPECT_EQ(run.Status, 1) << out;
    EXPECT_EQ(run.Err, "Cannot save the file \"" + out + "\": It is the pattern file being read\n");
    // Checked after each of the three runs: the pattern has to survive a refused save unchanged.
    EXPECT_EQ(ReadBytes(file), KickFile());
  }
}

TEST_F(PulsimoRenderTest, AFailedOutputLeavesWhatWasThere) {
  const auto file = Pattern("kick.dat", KickFile());
  // A pipe or a device as the output is never opened, and stays.
  const auto pipe = dir / "pipe";
  // A plain open of a FIFO for writing blocks until a reader comes. None does here, so a program
  // that opened it would keep Run waiting for good.
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
  const TRun run = Run({"-o", pipe.string(), file});
  EXPECT_EQ(run.Status, 1);
  EXPECT_EQ(run.Err, "Cannot save the file \"" + pipe.string() + "\": Not a regular file\n");
  EXPECT_TRUE(std::filesystem::is_fifo(pipe));

  // A write that fails half way (the file-size limit stands in for a full
  // disk) leaves the old content, and no new file.
  const auto old = dir / "old.wav";
  WriteBytes(old, "old");
  TRun toOld, toFresh;
  {
    const TFileSizeLimit limit(4000);
    ASSERT_TRUE(limit.Set());
    toOld = Run({"--format", "wav", "-o", old.string(), file});
    // 2000 ticks go round the 16 steps 125 times, which takes the MIDI file well past the 4000
    // bytes. With the default 16 ticks it would fit and the write would not fail.
    toFresh = Run({"--format", "mid", "--ticks", "2000", "-o", (dir / "fresh.mid").string(), file});
  }
  EXPECT_EQ(toOld.Status, 1);
  EXPECT_EQ(toOld.Err, "Cannot save the file \"" + old.string() + "\": The file is too large\n");
  EXPECT_EQ(ReadBytes(old), "old");
  EXPECT_EQ(toFresh.Status, 1);
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir.Path)) names.push_back(entry.path().filename());
  // A directory is listed in no fixed order. The exact list proves that neither "fresh.mid" nor a
  // leftover temporary file is in the folder; "stdout" and "stderr" come from Run.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"kick.dat", "old.wav", "pipe", "stderr", "stdout"}));
}

TEST_F(PulsimoRenderTest, OutOfMemoryIsSaidInTheProgramsWordsAndLeavesNoFile) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "the sanitizers need more address space than any limit here leaves";
#endif
  const auto file = Pattern("busy.dat", BusyFile());
  const auto out = dir / "out.wav";
  const auto errFile = dir / "stderr";
  bool sawTheMessage = false;
  // The limit at which loading ends and rendering begins differs between
  // machines: step up until one run fails in the program itself.
  for (rlim_t mb = 30; mb <= 400 && !sawTheMessage; mb += 10) {
    const pid_t pid = Start({"--format", "wav", "--ticks", "50", "-o", out.string(), file}, errFile, mb << 20);
    const int status = Wait(pid);
    const std::string err = ReadBytes(errFile);
    // Larger limits would succeed too, so the search ends here. If no run has given the message by
    // then, the check after the loop fails.
    if (status == 0) break;  // enough memory: nothing to see
    EXPECT_FALSE(std::filesystem::exists(out)) << mb << " MB";
    if (status == 1 && err.find("Not enough memory") != std::string::npos) {
      sawTheMessage = true;
      // The user must get the program's sentence, not the name of the C++ exception.
      EXPECT_EQ(err.find("bad_alloc"), std::string::npos) << err;
    }
  }
  EXPECT_TRUE(sawTheMessage);
}

TEST_F(PulsimoRenderTest, AWavPastTheFormatsLimitIsRefusedAtOnce) {
  const auto file = Pattern("slow.dat", BusyFile("60"));  // 250 ms a step: 100000 steps pass 4 GiB
  const auto out = dir / "long.wav";
  const auto start = std::chrono::steady_clock::now();
  const TRun run = Run({"--format", "wav", "--ticks", "100000", "-o", out.string(), file});
  // The length follows from the options alone: 100000 × 250 ms is 25000 seconds of sound.
  // Rendering that first would take far longer than a refusal, and the ten seconds leave room for
  // a slow machine.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
  EXPECT_EQ(run.Status, 1);
  EXPECT_EQ(run.Err, "Cannot save the file \"" + out.string() + "\": It goes beyond the limit of a WAV file (4 GiB)\n");
  EXPECT_FALSE(std::filesystem::exists(out));
}

TEST_F(PulsimoRenderTest, ConcurrentRunsToOneOutputLeaveOneWholeOutput) {
  const auto file = Pattern("busy.dat", BusyFile());
  // Five different outputs, each of its own length, written at once to one file.
  std::vector<std::string> alone;
  for (int i = 0; i < 5; ++i) {
    const auto out = dir / ("alone" + std::to_string(i) + ".txt");
    // The runs have 2000, 1700, 1400, 1100 and 800 ticks, so no two results are equal in length.
    // Made one after another, they are the reference for the runs that compete below.
    ASSERT_EQ(Wait(Start({"--ticks", std::to_string(2000 - 300 * i), "-o", out.string(), file})), 0);
    alone.push_back(ReadBytes(out));
  }
  const auto shared = dir / "shared.txt";
  for (int trial = 0; trial < 3; ++trial) {
    // All five are started before the first Wait, so that they overlap. Which of them ends up in
    // the file is left open.
    std::vector<pid_t> runs;
    for (int i = 0; i < 5; ++i)
      runs.push_back(Start({"--ticks", std::to_string(2000 - 300 * i), "-o", shared.string(), file}));
    for (pid_t pid : runs) EXPECT_EQ(Wait(pid), 0);
    // A mixture of two runs, or a long output cut off by a shorter one, would equal none of the
    // five references.
    EXPECT_NE(std::find(alone.begin(), alone.end(), ReadBytes(shared)), alone.end()) << "trial " << trial;
  }
}

TEST_F(PulsimoRenderTest, MidiAndWavToStandardOutputAreWhatTheyAreInAFile) {
  const auto file = Pattern("kick.dat", KickFile());
  for (const std::string& format : std::vector<std::string>{"mid", "wav"}) {
    const auto out = dir / ("out." + format);
    ASSERT_EQ(Run({"--format", format, "-o", out.string(), file}).Status, 0);
    const TRun toStdout = Run({"--format", format, file});
    EXPECT_EQ(toStdout.Status, 0) << format;
    // Compared byte for byte, so any notice or newline added on standard output would show as a
    // difference.
    EXPECT_EQ(toStdout.Out, ReadBytes(out)) << format;
  }
}

TEST_F(PulsimoRenderTest, TheUsersSoundFontReplacesTheInstalledOnes) {
  const auto file = Pattern("kick.dat", KickFile());
  const TRun missing = Run({"--soundfont", (dir / "missing.sf2").string(), "--format", "wav", file});
  EXPECT_EQ(missing.Status, 1);
  EXPECT_EQ(missing.Err,
            "Cannot use the SoundFont \"" + (dir / "missing.sf2").string() + "\": The file does not exist\n");
  EXPECT_EQ(missing.Out, "");
  // Starts like a RIFF file but holds no SoundFont, so the program has to look further than the
  // first four bytes. Only the status is checked, not the wording.
  WriteBytes(dir / "not.sf2", "RIFF....WAVE");
  EXPECT_EQ(Run({"--soundfont", (dir / "not.sf2").string(), "--format", "wav", file}).Status, 1);

  // The General MIDI font alone plays the standard kit as the installed pair does.
  const std::string gm = "/usr/share/sounds/sf2/FluidR3_GM.sf2";
  if (!std::filesystem::exists(gm)) GTEST_SKIP() << "fluid-soundfont-gm is not installed";
  const TRun chosen = Run({"--soundfont", gm, "--format", "wav", file});
  EXPECT_EQ(chosen.Status, 0);
  EXPECT_EQ(chosen.Out, Run({"--format", "wav", file}).Out);
}

TEST_F(PulsimoRenderTest, AJackServerNameLongerThanJackTakesCountsAsNoServer) {
  const std::string file = Pattern(
      "p.dat", "120,0\r\n" + [] {
        std::string tracks;
        for (int t = 0; t < 8; ++t) tracks += EmptyTrack;
        return tracks;
      }());
  const std::string notice = "JACK_DEFAULT_SERVER is longer than JACK takes (255 characters); JACK is not used\n";
  for (const std::size_t length : {std::size_t{300}, std::size_t{5000}}) {
    const std::vector<std::string> environment = {"JACK_DEFAULT_SERVER=" + std::string(length, 'x')};
    const TRun list = Run({"--list-devices"}, {}, environment);
    EXPECT_EQ(list.Status, 0) << length;
    EXPECT_EQ(list.Err, notice) << length;
    const TRun play = Run({"--play", "nosuch:port", file}, {}, environment);
    EXPECT_EQ(play.Status, 1) << length;
    EXPECT_EQ(play.Err, notice +
                            "Cannot open the MIDI device\nDevice \"nosuch:port\": there is no such device\n"
                            "pulsimo-render --list-devices lists the devices\n")
        << length;
  }
}

TEST_F(PulsimoRenderTest, OutputsAndOptionsSayWhatIsWrong) {
  const std::string file = Pattern(
      "p.dat", "120,0\r\n" + [] {
        std::string tracks;
        for (int t = 0; t < 8; ++t) tracks += EmptyTrack;
        return tracks;
      }());
  const std::string midi = Run({"--format", "mid", file}).Out;
  // Later checks compare other outputs with this one; if it were empty, runs that print nothing
  // would pass them.
  ASSERT_FALSE(midi.empty());

  // "-" is standard output, and no file of that name is made.
  const TRun dash = Run({"--format", "mid", "-o", "-", file});
  EXPECT_EQ(dash.Status, 0);
  EXPECT_EQ(dash.Out, midi);
  // A relative name, looked up in the test's working folder. The child inherits that folder from
  // Run, so this is where a file called "-" would appear.
  EXPECT_FALSE(std::filesystem::exists("-"));

  // Standard output that is a device, named through /proc: not a regular file.
  const TRun device = Run({"--format", "mid", "-o", "/proc/self/fd/1", file}, "/dev/null");
  EXPECT_EQ(device.Status, 1);
  EXPECT_EQ(device.Err, "Cannot save the file \"/proc/self/fd/1\": Not a regular file\n");

  // A temporary folder that takes no file: the system's own serves.
  const TRun proc = Run({"--format", "mid", file}, {}, {"TMPDIR=/proc"});
  EXPECT_EQ(proc.Status, 0) << proc.Err;
  EXPECT_EQ(proc.Out, midi);

  // A SoundFont behind a loop of links is named as such.
  std::filesystem::create_symlink(dir / "loop2.sf2", dir / "loop1.sf2");
  std::filesystem::create_symlink(dir / "loop1.sf2", dir / "loop2.sf2");
  const TRun loop = Run({"--soundfont", (dir / "loop1.sf2").string(), "--format", "wav", file});
  EXPECT_EQ(loop.Status, 1);
  EXPECT_EQ(loop.Err, "Cannot use the SoundFont \"" + (dir / "loop1.sf2").string() + "\": Too many symbolic links\n");

  // --list-devices with an option of a render names it.
  for (const auto& [option, value] : {std::pair{"--ticks", "4"}, std::pair{"--format", "mid"},
                                      std::pair{"--soundfont", "x.sf2"}, std::pair{"--volume", "5"}}) {
    const TRun list = Run({"--list-devices", option, value});
    EXPECT_EQ(list.Status, 2) << option;
    EXPECT_EQ(list.Err.rfind(
                  std::string("pulsimo-render: --list-devices takes no other option; leave out ") + option + "\n", 0),
              0U)
        << list.Err;
  }
}

TEST_F(PulsimoRenderTest, MessagesComeInTheLocalesCharacterSet) {
  const std::string missing = (dir / "missing.dat").string();
  const TRun run = Run({missing}, {}, {"LC_ALL=ja_JP.EUC-JP", std::string("LOCPATH=") + PULSIMO_TEST_LOCALES});
  // "ファイルを開けません" in EUC-JP, then the file's line.
  EXPECT_EQ(run.Err.substr(0, run.Err.find('\n') + 1),
            "\xA5\xD5\xA5\xA1\xA5\xA4\xA5\xEB\xA4\xF2\xB3\xAB\xA4\xB1\xA4\xDE\xA4\xBB\xA4\xF3\n");
  // The file name has to begin right after the first newline. The message above is ten characters
  // of two bytes, each with its high bit set, so none of them can be taken for that newline.
  EXPECT_EQ(run.Err.find(missing + ": "), run.Err.find('\n') + 1);
}

// A WAV on standard output: a file that can seek takes it straight, needing
// no temporary folder; a pipe has it staged there, and a full one is named.
TEST_F(PulsimoRenderTest, AWavToStandardOutputIsStagedOnlyForAPipeAndAFullStageIsNamed) {
  const auto disk = dir / "tmp";
  std::filesystem::create_directory(disk);
  if (mount("tmpfs", disk.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=64k") != 0)
    GTEST_SKIP() << "cannot mount a small tmpfs here: " << std::strerror(errno);
  WriteBytes(disk / "filler", std::string(60000, 'f'));
  const std::string file = Pattern("kick.dat", KickFile()), tmpdir = "TMPDIR=" + disk.string();

  const TRun toFile = Run({"--format", "wav", file}, {}, {tmpdir});
  EXPECT_EQ(toFile.Status, 0) << toFile.Err;
  ASSERT_EQ(Run({"--format", "wav", "-o", (dir / "kick.wav").string(), file}).Status, 0);
  EXPECT_TRUE(toFile.Out == ReadBytes(dir / "kick.wav")) << "the same bytes as -o";

  const auto pipe = dir / "pipe";
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
  std::thread reader([&] {
    const int fd = open(pipe.c_str(), O_RDONLY);
    char buffer[4096];
    while (fd >= 0 && read(fd, buffer, sizeof buffer) > 0) {
    }
    if (fd >= 0) close(fd);
  });
  const TRun toPipe = Run({"--format", "wav", file}, pipe, {tmpdir});
  reader.join();
  EXPECT_EQ(toPipe.Status, 1);
  EXPECT_NE(toPipe.Err.find("the temporary folder \"" + disk.string() + "\""), std::string::npos) << toPipe.Err;
  umount2(disk.c_str(), MNT_DETACH);
}

// A stop signal during a long WAV export leaves neither the file nor its
// hidden temporary beside it.
TEST_F(PulsimoRenderTest, AStopSignalDuringAWavExportLeavesNoTemporaryFile) {
  std::string slow = KickFile();
  slow.replace(0, 3, " 30");  // 1000 bars at tempo 30: over two hours of sound
  const std::string file = Pattern("slow.dat", slow);
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
    const auto wav = dir / "slow.wav";
    std::vector<std::string> words = {PULSIMO_RENDER, "--format", "wav", "--bars", "1000", "-o", wav.string(), file};
    std::vector<char*> argv;
    for (auto& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, PULSIMO_RENDER, nullptr, nullptr, argv.data(), environ), 0);
    // Until its temporary file has grown.
    const auto hidden = [&] {
      std::vector<std::filesystem::path> found;
      for (const auto& entry : std::filesystem::directory_iterator(dir.Path))
        if (entry.path().filename().string().find(".pulsimo-") != std::string::npos) found.push_back(entry.path());
      return found;
    };
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < until &&
           (hidden().empty() || std::filesystem::file_size(hidden().front()) < 1'000'000))
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_FALSE(hidden().empty()) << "no export under way";
    kill(pid, signal);
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << signal;
    EXPECT_TRUE(hidden().empty()) << signal;
    EXPECT_FALSE(std::filesystem::exists(wav)) << signal;
  }
}

// A MIDI file or a WAV is never written onto a terminal: refused with a hint.
TEST_F(PulsimoRenderTest, AWavOrAMidiFileForATerminalIsRefusedWithAHint) {
  const int master = posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(master, 0);
  ASSERT_EQ(grantpt(master), 0);
  ASSERT_EQ(unlockpt(master), 0);
  const std::filesystem::path terminal = ptsname(master);
  const auto file = Pattern("kick.dat", KickFile());
  for (const char* format : {"wav", "mid"}) {
    const TRun run = Run({"--format", format, file}, terminal);
    EXPECT_EQ(run.Status, 2) << format;
    EXPECT_NE(run.Err.find("would go to the terminal; give -o FILE"), std::string::npos) << run.Err;
  }
  // The text is for a terminal.
  EXPECT_EQ(Run({file}, terminal).Status, 0);
  close(master);
}

}  // namespace
}  // namespace pulsimo
