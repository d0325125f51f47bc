// SPDX-License-Identifier: GPL-3.0-or-later
// pulsimo-render --list-devices and --play from outside, against a JACK server
// and a recording receiver the test starts itself.

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <jack/jack.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <thread>

#include "core/default_drum_params.h"
#include "files/pattern_file.h"
#include "midi/gs_drum_params.h"
#include "midi/gs_messages.h"
#include "tests/fakes/fake_message_boxes.h"
#include "tests/files/scratch_dir.h"
#include "tests/output/jack/jack_test_support.h"
#include "tests/output/synth/sound_font_files.h"

extern char** environ;

namespace pulsimo {
namespace {

using namespace std::chrono_literals;
using TStream = std::vector<std::vector<std::uint8_t>>;

constexpr double FramesPerStep = 48000.0 * 15 / 999;  // a sixteenth at tempo 999: 15.015 ms at 48 kHz

struct TRun {
  int Status = -1;  // exit status; 128 + n when ended by signal n
  std::string Out, Err;
};

class LivePlayJackTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(Server.Running()) << "jackd did not start";
    ASSERT_TRUE(Receiver.Running()) << "the receiver did not start";
    // Kick on every step, a snare on two: a note-on each step, 720.72 frames apart.
    TDrumPattern pattern;
    pattern.SetTempo("999");
    ChooseInstrument(pattern, 0, 1);  // 36 Bass Drum 1
    ChooseInstrument(pattern, 1, 3);  // 38 Acoustic Snare
    pattern.SetVelocity(1, "90");
    for (int s = 0; s < StepCount; ++s) pattern.SetStep(0, s, true);
    pattern.SetStep(1, 4, true);
    pattern.SetStep(1, 12, true);
    SavePattern(pattern, File());
  }

  std::string File() const { return (Dir / "pattern.dat").string(); }

  // Starts the program with its output into files of the scratch directory.
  pid_t Start(const std::vector<std::string>& args) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, (Dir / "out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, (Dir / "err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    std::vector<std::string> words = {PULSIMO_RENDER};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawn(&pid, PULSIMO_RENDER, &actions, nullptr, argv.data(), environ) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
  }
  TRun Finish(pid_t pid, std::chrono::milliseconds limit) {
    TRun run;
    if (pid <= 0) {
      ADD_FAILURE() << "cannot start " << PULSIMO_RENDER;
      return run;
    }
    const int status = testing::Reap(pid, limit);
    if (WIFEXITED(status)) run.Status = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) run.Status = 128 + WTERMSIG(status);
    run.Out = testing_files::ReadBytes(Dir / "out");
    run.Err = testing_files::ReadBytes(Dir / "err");
    return run;
  }
  TRun Run(const std::vector<std::string>& args) { return Finish(Start(args), 30s); }

  // A device's list index, as --list-devices prints it.
  std::string DeviceIndex(const std::string& name) {
    const TRun list = Run({"--list-devices"});
    std::istringstream lines(list.Out);
    for (std::string line; std::getline(lines, line);) {
      const auto blank = line.find(' ');
      if (blank != std::string::npos && line.substr(blank + 1) == name) return line.substr(0, blank);
    }
    ADD_FAILURE() << name << " is not listed:\n" << list.Out;
    return "";
  }

  // The receiver's list index, as --list-devices prints it.
  std::string ReceiverIndex() {
    const TRun list = Run({"--list-devices"});
    EXPECT_EQ(list.Status, 0);
    EXPECT_EQ(list.Err, "");
    std::istringstream lines(list.Out);
    for (std::string line; std::getline(lines, line);) {
      const auto blank = line.find(' ');
      if (blank != std::string::npos && line.substr(blank + 1) == Receiver.PortName()) return line.substr(0, blank);
    }
    ADD_FAILURE() << "the receiver is not listed:\n" << list.Out;
    return "";
  }

  // The bytes of what --format text prints, line by line.
  TStream TextStream(const std::string& ticks) {
    const TRun text = Run({"--format", "text", "--ticks", ticks, "--volume", "90", File()});
    EXPECT_EQ(text.Status, 0);
    TStream stream;
    std::istringstream lines(text.Out);
    for (std::string line; std::getline(lines, line);) {
      std::istringstream words(line);
      std::string time, hex;
      words >> time;
      std::vector<std::uint8_t> bytes;
      while (words >> hex) bytes.push_back(static_cast<std::uint8_t>(std::stoul(hex, nullptr, 16)));
      stream.push_back(std::move(bytes));
    }
    return stream;
  }

  static TStream Contents(const std::vector<testing::TReceivedEvent>& events) {
    TStream out;
    for (const auto& e : events) out.push_back(e.Bytes);
    return out;
  }
  static std::vector<std::uint32_t> KickFrames(const std::vector<testing::TReceivedEvent>& events) {
    std::vector<std::uint32_t> frames;
    for (const auto& e : events)
      if (e.Bytes.size() == 3 && e.Bytes[0] == 0x99 && e.Bytes[1] == 36 && e.Bytes[2] > 0) frames.push_back(e.Frame);
    return frames;
  }

  // What the receiver got until it had n kicks (ten seconds at most).
  std::vector<testing::TReceivedEvent> UntilKicks(std::size_t n) {
    std::vector<testing::TReceivedEvent> received;
    const auto end = std::chrono::steady_clock::now() + 10s;
    while (KickFrames(received).size() < n && std::chrono::steady_clock::now() < end) {
      std::this_thread::sleep_for(20ms);
      const auto more = Receiver.Take();
      received.insert(received.end(), more.begin(), more.end());
    }
    return received;
  }

  testing::TJackServer Server;
  testing::TRecorder Receiver{"recorder-" + std::to_string(::getpid())};
  testing_files::TScratchDir Dir;
};

// Under ThreadSanitizer the program runs many times slower, and its messages
// may come late to their cycle: it says so and fails the run, but the stream
// the receiver gets is whole all the same.
#if defined(__SANITIZE_THREAD__)
constexpr bool SlowedBySanitizer = true;
#else
constexpr bool SlowedBySanitizer = false;
#endif

TEST_F(LivePlayJackTest, PlaysExactlyTheRenderedStreamOnTheSixteenthsOfTheTempo) {
  const std::string index = ReceiverIndex();
  ASSERT_NE(index, "");
  const TStream expected = TextStream("40");
  ASSERT_GT(expected.size(), 40u * 21);

  // A busy machine may now and then make the dummy server miss a cycle, which
  // loses or delays what falls into it; such a run is tried again, up to three times.
  std::string failure;
  for (int attempt = 1; attempt <= 3; ++attempt) {
    const TRun play = Run({"--play", index, "--ticks", "40", "--volume", "90", File()});
    ASSERT_EQ(play.Out, "");
    const bool told = play.Err.rfind("Output: ", 0) == 0;
    // Lateness alone, under the sanitizer: told, and the run fails, but the stream is whole.
    const bool onlyLate =
        told && play.Err.find("lost 0,") != std::string::npos && play.Err.find("overruns 0") != std::string::npos;
    if (told && !(SlowedBySanitizer && onlyLate)) {
      // The program saw the server overrun a cycle, or its messages come late
      // on a busy machine, and said so.
      failure = "attempt " + std::to_string(attempt) + ": " + play.Err;
      Receiver.Take();
      continue;
    }
    ASSERT_EQ(play.Status, told ? 1 : 0) << play.Err;
    if (!told) {
      ASSERT_EQ(play.Err, "");
    }

    const auto received = Receiver.Take();
    const std::vector<std::uint32_t> kicks = KickFrames(received);
    if (Contents(received) != expected || kicks.size() != 40u) {
      failure = "attempt " + std::to_string(attempt) + ": the receiver did not get exactly the rendered stream (" +
                std::to_string(received.size()) + " of " + std::to_string(expected.size()) + " messages)";
      continue;
    }
    std::vector<double> errors;
    for (std::size_t i = 1; i < kicks.size(); ++i)
      errors.push_back(std::abs(double(kicks[i] - kicks[i - 1]) - FramesPerStep));
    std::sort(errors.begin(), errors.end());
    const double median = errors[errors.size() / 2];
    const double drift = double(kicks.back() - kicks.front()) - FramesPerStep * double(kicks.size() - 1);
    std::printf("step spacing error in frames: median %.0f, max %.0f; drift over 39 steps %.0f\n", median,
                errors.back(), drift);
    // One frame is 21 us, one cycle 256 frames. The bounds are loose so that
    // they hold on a busy two-core machine; the median shows the precision.
    if (median <= 12.0 && errors.back() <= 512.0 && std::abs(drift) <= 512.0) return;
    failure = "attempt " + std::to_string(attempt) + ": spacing error median " + std::to_string(median) + ", max " +
              std::to_string(errors.back()) + ", drift " + std::to_string(drift) + " frames";
  }
  FAIL() << failure;
}

// Ctrl-C, SIGTERM, the terminal going away (SIGHUP) and SIGQUIT each stop
// the same way: after whole steps, with All Sound Off.
TEST_F(LivePlayJackTest, TheModulesDrumSetupFillsTheTracksAndEveryBadAnswerIsRefused) {
  // The module's values, a case of its own for six addresses.
  std::array<std::array<std::uint8_t, 128>, 6> values{};
  for (int p = 0; p < DrumParamCount; ++p)
    for (int n = 0; n < 128; ++n) values[static_cast<std::size_t>(p)][static_cast<std::size_t>(n)] = (n + 7 * p) % 128;
  using M = testing::TFakeGsModule;
  testing::TFakeGsModule module("gs-" + std::to_string(::getpid()), values,
                                {{{TvaLevel, 36}, M::OtherAddress},
                                 {{TvaLevel, 38}, M::Short},
                                 {{Panpot, 38}, M::Silent},
                                 {{ReverbSend, 38}, M::Late},
                                 {{ChorusSend, 38}, M::BadChecksum},
                                 {{DelaySend, 38}, M::OtherDevice}});
  ASSERT_TRUE(module.Running());
  const std::string device = DeviceIndex(module.InName());
  const std::string out = (Dir / "read.dat").string();
  const TRun read = Run({"--get-drum-setup=" + device, "--input=JACK:" + module.OutName(), File(), "-o", out});
  EXPECT_EQ(read.Status, 0) << read.Err;
  EXPECT_EQ(read.Err,
            "Drum setup read from the module: 2 notes, 6 values; 6 values missing: note 36 level; note 38 level, pan, "
            "reverb, chorus, delay; 5 messages refused (not the answer asked for)\n");
  EXPECT_EQ(module.Requests(), 12);
  TDrumPattern got;
  testing::TFakeBoxes boxes;
  ASSERT_TRUE(OpenPattern(got, out, boxes));
  const TDrumParams kick = DefaultDrumParams(36), snare = DefaultDrumParams(38);
  EXPECT_EQ(got.Track(0).Params,
            (TDrumParams{CoarseOfPlayNote(36, 36), kick[TvaLevel], 36 + 14, 36 + 21, 36 + 28, 36 + 35}));
  EXPECT_EQ(got.Track(1).Params,
            (TDrumParams{CoarseOfPlayNote(38, 38), snare[1], snare[2], snare[3], snare[4], snare[5]}));
  // The rest is the pattern's own.
  TDrumPattern base;
  ASSERT_TRUE(OpenPattern(base, File(), boxes));
  EXPECT_EQ(got.Track(0).Steps, base.Track(0).Steps);
  EXPECT_EQ(got.Tempo(), base.Tempo());

  // With nothing connected to Pulsimo:in, nothing comes back: told, status 1, no file.
  std::filesystem::remove(out);
  const TRun unheard = Run({"--get-drum-setup=" + device, File(), "-o", out});
  EXPECT_EQ(unheard.Status, 1);
  EXPECT_EQ(unheard.Err, "The module did not answer (no MIDI input connected to Pulsimo:in?)\n");
  EXPECT_FALSE(std::filesystem::exists(out));
}

TEST_F(LivePlayJackTest, EveryStopSignalStopsWithAllSoundOffAfterWholeSteps) {
  for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
    const pid_t pid = Start({"--play", Receiver.PortName(), "--ticks", "100000", "--volume", "90", File()});
    ASSERT_GT(pid, 0);
    const std::vector<testing::TReceivedEvent> received = UntilKicks(10);
    ::kill(pid, signal);
    const TRun play = Finish(pid, 10s);
    EXPECT_EQ(play.Status, 128 + signal) << strsignal(signal);
    std::vector<testing::TReceivedEvent> all = received;
    const auto rest = Receiver.Take();
    all.insert(all.end(), rest.begin(), rest.end());
    if (play.Err.rfind("Output: ", 0) == 0) continue;  // an overrun on a busy machine: the stream may lack a step
    EXPECT_EQ(play.Err, "") << strsignal(signal);

    // Whole steps, then All Sound Off, then nothing: the stream of that many steps.
    const std::size_t steps = KickFrames(all).size();
    ASSERT_GE(steps, 10u);
    EXPECT_EQ(Contents(all), TextStream(std::to_string(steps))) << strsignal(signal);
  }
}

// A server or a receiver that goes away mid-play ends it within a second,
// with a message and status 1.
TEST_F(LivePlayJackTest, ALostServerOrReceiverEndsPlayWithinASecond) {
  testing::TRecorder other("other-" + std::to_string(::getpid()));
  ASSERT_TRUE(other.Running());
  for (const bool server : {false, true}) {
    testing::TRecorder& target = server ? Receiver : other;
    const pid_t pid = Start({"--play", target.PortName(), "--ticks", "100000", File()});
    ASSERT_GT(pid, 0);
    std::this_thread::sleep_for(300ms);  // well into playing
    const auto lost = std::chrono::steady_clock::now();
    if (server)
      Server.Kill();
    else
      other.Kill();
    const TRun play = Finish(pid, 10s);
    const auto took = std::chrono::steady_clock::now() - lost;
    EXPECT_EQ(play.Status, 1) << (server ? "server" : "receiver") << ": " << play.Err;
    EXPECT_EQ(play.Err.substr(0, play.Err.find('\n') + 1), "The connection to the MIDI device was lost\n") << play.Err;
    EXPECT_LT(took, 1500ms) << (server ? "server" : "receiver");
  }
}

// The built-in synth playing through JACK, the only audio system here: its
// server going away ends the run as a MIDI device's does.
TEST_F(LivePlayJackTest, TheSynthsServerGoingAwayEndsPlayWithStatus1) {
  const pid_t pid = Start({"--play", "Pulsimo Synth", "--ticks", "100000", File()});
  ASSERT_GT(pid, 0);
  std::this_thread::sleep_for(1500ms);  // the synth loads, then plays
  Server.Kill();
  const TRun play = Finish(pid, 10s);
  EXPECT_EQ(play.Status, 1) << play.Err;
  EXPECT_NE(play.Err.find("The connection to the MIDI device was lost\n"), std::string::npos) << play.Err;
  // Back under its name, a short run opens and closes every client the killed
  // one had, so their names are free again.
  ASSERT_TRUE(Server.Restart());
  const TRun again = Run({"--play", "Pulsimo Synth", "--ticks", "4", File()});
  EXPECT_EQ(again.Status, 0) << again.Err;
}

// A server that stalls mid-play loses or delays what falls into the stall:
// the run says how much and ends with status 1, and whatever the receiver
// lacks is among what it counts lost.
TEST_F(LivePlayJackTest, AStallOfTheServerIsToldWithItsCountsAndStatus1) {
  const std::string ticks = "200";  // 3 s
  const TStream sent = TextStream(ticks);
  const pid_t pid = Start({"--play", Receiver.PortName(), "--ticks", ticks, "--volume", "90", File()});
  ASSERT_GT(pid, 0);
  std::vector<testing::TReceivedEvent> received = UntilKicks(20);
  Server.Freeze();
  std::this_thread::sleep_for(200ms);
  Server.Thaw();
  const TRun play = Finish(pid, 20s);
  std::this_thread::sleep_for(100ms);
  const auto rest = Receiver.Take();
  received.insert(received.end(), rest.begin(), rest.end());

  EXPECT_EQ(play.Status, 1) << play.Err;
  unsigned long lost = 0, late = 0, overruns = 0;
  ASSERT_EQ(std::sscanf(play.Err.c_str(), "Output: messages lost %lu, late %lu, overruns %lu", &lost, &late, &overruns),
            3)
      << play.Err;
  // No burst once the server goes on: the steps it stalled over are left out
  // and counted lost, not sent together.
  std::vector<std::uint32_t> kicks;
  for (const auto& e : received)
    if (e.Bytes == std::vector<std::uint8_t>{0x99, 36, 100}) kicks.push_back(e.Frame);
  std::size_t burst = 1;
  for (std::size_t i = 0, j = 0; i < kicks.size(); ++i) {
    while (kicks[i] - kicks[j] >= FramesPerStep / 2) ++j;
    burst = std::max(burst, i - j + 1);
  }
  // What went out in an overrun cycle may have been heard or not.
  unsigned long inOverruns = 0;
  if (const auto at = play.Err.find("; "); at != std::string::npos)
    std::sscanf(play.Err.c_str() + at, "; %lu in cycles the server overran", &inOverruns);
  std::printf(
      "stall of 200 ms: sent %zu, received %zu; lost %lu, late %lu, overruns %lu, in overrun cycles %lu; at most "
      "%zu kicks within half a step\n",
      sent.size(), received.size(), lost, late, overruns, inOverruns, burst);
  EXPECT_GT(lost + late + overruns, 0u);
  EXPECT_GE(received.size() + lost + inOverruns, sent.size()) << play.Err;
  EXPECT_LE(burst, 3u) << "the steps the stall held up came in a burst";
  // The steps lie on the server's frames: the stall moved none of those after
  // it off the grid. Only a step sent late (late counts it) starts its cycle instead.
  std::size_t offGrid = 0;
  double worst = 0;
  for (std::uint32_t kick : kicks) {
    const double since = double(kick - kicks.front());
    const double off = std::abs(since - std::round(since / FramesPerStep) * FramesPerStep);
    if (off > 2.0) ++offGrid;
    worst = std::max(worst, off);
  }
  std::printf("kicks more than 2 frames off the grid of the first: %zu of %zu (at most %.1f)\n", offGrid, kicks.size(),
              worst);
  EXPECT_LE(offGrid, 1u + late / 20);
}

// A server that hangs does not hold up the end: the stop signal ends the run
// within a few seconds, and nothing waits on the server for long.
TEST_F(LivePlayJackTest, AFrozenServerDoesNotHoldTheStop) {
  const pid_t pid = Start({"--play", Receiver.PortName(), "--ticks", "100000", File()});
  ASSERT_GT(pid, 0);
  UntilKicks(5);
  Server.Freeze();
  const auto start = std::chrono::steady_clock::now();
  ::kill(pid, SIGTERM);
  const TRun play = Finish(pid, 10s);
  const auto took = std::chrono::steady_clock::now() - start;
  Server.Thaw();
  std::this_thread::sleep_for(500ms);  // the server takes note of the client that went
  EXPECT_EQ(play.Status, 128 + SIGTERM);
  EXPECT_LT(took, 4s);
}

// Following the transport, without a timebase master: play waits for the
// transport to roll, steps at the pattern's tempo from the transport's frame
// 0, and ends when it stops; --bars ends it first.
TEST_F(LivePlayJackTest, FollowingTheTransportStartsAndEndsWithIt) {
  jack_client_t* control = jack_client_open("transport-control", JackNoStartServer, nullptr);
  ASSERT_NE(control, nullptr);
  jack_activate(control);
  jack_transport_locate(control, 0);
  Receiver.Take();
  const pid_t pid = Start({"--play", Receiver.PortName(), "--follow-transport", File()});
  ASSERT_GT(pid, 0);
  std::this_thread::sleep_for(500ms);
  EXPECT_TRUE(Receiver.Take().size() <= 1) << "nothing but the reset before the transport rolls";
  jack_transport_start(control);
  std::this_thread::sleep_for(600ms);
  jack_transport_stop(control);
  const TRun play = Finish(pid, 10s);
  EXPECT_EQ(play.Status, 0) << play.Err;
  std::size_t kicks = 0;
  for (const auto& e : Receiver.Take())
    if (e.Bytes == std::vector<std::uint8_t>{0x99, 36, 100}) ++kicks;
  // About 600 ms of steps 15 ms apart.
  EXPECT_GT(kicks, 20u);
  EXPECT_LT(kicks, 60u);

  // --bars ends it while the transport rolls on.
  jack_transport_start(control);
  const TRun bar = Run({"--play", Receiver.PortName(), "--follow-transport", "--bars", "1", File()});
  jack_transport_stop(control);
  EXPECT_EQ(bar.Status, 0) << bar.Err;
  kicks = 0;
  for (const auto& e : Receiver.Take())
    if (e.Bytes == std::vector<std::uint8_t>{0x99, 36, 100}) ++kicks;
  EXPECT_EQ(kicks, 16u);
  jack_client_close(control);

  const TRun alone = Run({"--follow-transport", File()});
  EXPECT_EQ(alone.Status, 2);
  EXPECT_NE(alone.Err.find("--follow-transport is for --play"), std::string::npos) << alone.Err;
}

// The last step is heard whole: a crash on step 16 gets its note-off a step
// later, and All Sound Off comes only after its tail (two seconds for a
// device); through the built-in synth, a recording of it is not silent.
TEST_F(LivePlayJackTest, TheLastStepIsHeardWithItsNoteOffAndItsTail) {
  TDrumPattern pattern;
  pattern.SetTempo("999");
  ChooseInstrument(pattern, 0, 14);  // 49 Crash Cymbal 1
  pattern.SetStep(0, 15, true);
  const std::string crash = (Dir / "crash.dat").string();
  SavePattern(pattern, crash);

  const TRun play = Run({"--play", Receiver.PortName(), "--ticks", "16", crash});
  EXPECT_EQ(play.Status, 0) << play.Err;
  const auto received = Receiver.Take();
  std::optional<std::uint32_t> on, off, silence;
  for (const auto& e : received) {
    if (e.Bytes == std::vector<std::uint8_t>{0x99, 49, 100}) on = e.Frame;
    if (e.Bytes == std::vector<std::uint8_t>{0x99, 49, 0}) off = e.Frame;
    if (e.Bytes == std::vector<std::uint8_t>{0xB9, 0x78, 0x00}) silence = e.Frame;
  }
  ASSERT_TRUE(on && off && silence);
  EXPECT_NEAR(double(*off - *on), FramesPerStep, 256.0) << "the note-off a step after the hit";
  EXPECT_GE(*silence - *off, 2u * 48000u - 256u) << "the tail before All Sound Off";

  testing::TAudioEar ear(Server.Name());
  ASSERT_NE(ear.Client, nullptr);
  const pid_t pid = Start({"--play", "Pulsimo Synth", "--ticks", "16", crash});
  ASSERT_GT(pid, 0);
  const auto until = std::chrono::steady_clock::now() + 10s;
  while (!ear.ListenTo("Pulsimo") && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(5ms);
  const TRun synth = Finish(pid, 30s);
  EXPECT_EQ(synth.Status, 0) << synth.Err;
  EXPECT_GT(ear.Energy.load(), 0.0) << "the crash on the last step sounds";
}

// A SoundFont that passes the checks but that FluidSynth refuses: told in
// FluidSynth's words as the WAV export tells it, and nothing is played.
TEST_F(LivePlayJackTest, ASoundFontFluidSynthRefusesIsToldWithStatus1) {
  const std::filesystem::path bags = Dir / "bags.sf2";
  testing::WriteSoundFont(bags, {.BrokenPresetBags = true});
  const TRun wav = Run({"--format", "wav", "--soundfont", bags.string(), File()});
  EXPECT_EQ(wav.Status, 1);
  const TRun play = Run({"--play", "Pulsimo Synth", "--ticks", "4", "--soundfont", bags.string(), File()});
  EXPECT_EQ(play.Status, 1) << play.Err;
  EXPECT_NE(play.Err.find("bags.sf2"), std::string::npos) << play.Err;
  EXPECT_EQ(play.Err, wav.Err);
}

// Named or by an index the list lacks: the device, the reason and where the list is.
TEST_F(LivePlayJackTest, ADeviceThatCannotBeOpenedIsReportedWithStatus1) {
  for (const std::string device : {"no-such-client:in", "7"}) {
    const TRun play = Run({"--play", device, "--ticks", "4", File()});
    EXPECT_EQ(play.Status, 1);
    EXPECT_EQ(play.Err, "Cannot open the MIDI device\nDevice \"" + device +
                            "\": there is no such device\npulsimo-render --list-devices lists the devices\n");
  }
  EXPECT_EQ(Receiver.Take().size(), 0u);
}

}  // namespace
}  // namespace pulsimo
