// SPDX-License-Identifier: GPL-3.0-or-later
// The built-in synth at the heaviest load the program can make: tempo 999
// (a 15 ms step) with all eight tracks sounding on every step. Prints the
// offline render's speed as a multiple of real time, the cost of one tick's
// messages on the step clock's thread, and the process's peak memory with the
// SoundFonts loaded, and how long opening the device takes. Then whole renders
// of the busy pattern beside FluidSynth's file renderer and TiMidity++, when
// those are installed.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "core/default_drum_params.h"
#include "core/drum_lists.h"
#include "output/synth/gs_drum_synth.h"
#include "output/synth/synth_output_service.h"
#include "render/offline_render.h"
#include "sequencer/step_sequencer.h"

namespace pulsimo {
namespace {

constexpr int StepMs = 15000 / 999;
constexpr int RenderSeconds = 10;

double PeakMemoryMegabytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024.0;  // kilobytes on Linux
}

// Eight tracks on every step: the list's first eight instruments at their
// defaults, or the eight longest-ringing ones with every send at full.
void FillPattern(TDrumPattern& pattern, bool cymbalsAllSends) {
  const int cymbals[TrackCount] = {49, 51, 52, 53, 55, 57, 59, 81};
  for (int t = 0; t < TrackCount; ++t) {
    ChooseInstrument(pattern, t, cymbalsAllSends ? cymbals[t] - InstrumentNote(0) : t);
    if (cymbalsAllSends)
      for (int p : {ReverbSend, ChorusSend, DelaySend}) pattern.SetTrackParam(t, p, 127);
    for (int s = 0; s < StepCount; ++s) pattern.SetStep(t, s, true);
  }
}

std::vector<TRecordedMessage> Session(bool cymbalsAllSends) {
  TDrumPattern pattern;
  FillPattern(pattern, cymbalsAllSends);
  TRecordingOutput sink;
  TStepSequencer sequencer(pattern, sink);
  for (std::int64_t ms = 0; ms < RenderSeconds * 1000; ms += StepMs) sequencer.StepTick(AfterPlay(ms));
  return sink.Messages;
}

const TSoundFontPaths& Fonts() {
  static const TSoundFontPaths fonts = *FindSoundFonts();
  return fonts;
}

// Audio seconds made per second of work, the synth's load and the tail included.
void BM_OfflineRenderAtTempo999(benchmark::State& state) {
  const std::vector<TRecordedMessage> messages = Session(state.range(0) != 0);
  double audioSeconds = 0, workSeconds = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    const TRenderedAudio audio = RenderMessages(messages, Fonts());
    workSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    audioSeconds = static_cast<double>(audio.Left.size()) / audio.SampleRate;
  }
  state.counters["audio_s"] = audioSeconds;
  state.counters["times_realtime"] = audioSeconds * static_cast<double>(state.iterations()) / workSeconds;
  state.counters["peak_rss_MB"] = PeakMemoryMegabytes();
}
BENCHMARK(BM_OfflineRenderAtTempo999)
    ->ArgName("cymbals_all_sends")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->UseRealTime();

// One tick's 176 messages into the synth, as the step clock's thread sends
// them, with 15 ms of audio rendered between ticks (not timed) so that voices
// ring as they would.
void BM_TickIntoSynth(benchmark::State& state) {
  TDrumPattern pattern;
  FillPattern(pattern, state.range(0) != 0);
  TGsDrumSynth synth(Fonts());
  TStepSequencer sequencer(pattern, synth);
  std::vector<float> left(StepMs * 48), right(StepMs * 48);
  for (auto _ : state) {
    sequencer.StepTick(TMessageClock::now());
    state.PauseTiming();
    synth.Render(left.data(), right.data(), static_cast<int>(left.size()));
    state.ResumeTiming();
  }
  state.counters["voices"] = synth.ActiveVoiceCount();
  state.counters["peak_rss_MB"] = PeakMemoryMegabytes();  // run alone for the synth's own figure
}
BENCHMARK(BM_TickIntoSynth)->ArgName("cymbals_all_sends")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// How long the device's Open takes: loading the synth and trying the audio
// systems in turn. Where no audio output exists, every try fails and this is
// the time until the port learns so.
void BM_OpenAndClose(benchmark::State& state) {
  TSynthOutputService service({Fonts()});
  bool opened = false;
  for (auto _ : state) {
    opened = service.Open(0).Opened;
    service.Close();
  }
  state.counters["opened"] = opened;
}
BENCHMARK(BM_OpenAndClose)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

}  // namespace
}  // namespace pulsimo

// The usual table, then each tick's cost as a fraction of the 15 ms step.
class TStepRatioReporter : public benchmark::ConsoleReporter {
 public:
  TStepRatioReporter() : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_Color : OO_None) {}
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.benchmark_name().rfind("BM_TickIntoSynth", 0) != 0) continue;
      const double seconds = run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
      GetOutputStream() << "  " << run.benchmark_name() << ": " << seconds / (pulsimo::StepMs / 1000.0)
                        << " of the 15 ms step\n";
    }
  }
};

namespace pulsimo {
namespace {

// A whole program run, its output thrown away: its wall time (negative when
// it failed) and its peak memory.
struct TRun {
  double Seconds = -1;
  double PeakMegabytes = 0;
};

TRun TimedRun(const std::vector<std::string>& words) {
  std::vector<char*> argv;
  for (const auto& w : words) argv.push_back(const_cast<char*>(w.c_str()));
  argv.push_back(nullptr);
  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = fork();
  if (pid == 0) {
    const int null = open("/dev/null", O_RDWR);
    dup2(null, 1);
    dup2(null, 2);
    execvp(argv[0], argv.data());
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  wait4(pid, &status, 0, &usage);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return {};
  return {seconds, static_cast<double>(usage.ru_maxrss) / 1024.0};
}

bool Installed(const char* program) {
  return TimedRun({"sh", "-c", std::string("command -v ") + program}).Seconds >= 0;
}

// A pattern file's text: tempo, then eight tracks of (instrument index, steps, the six values).
struct TBenchPattern {
  const char* Name;
  const char* Description;
  int Tempo;
  int Steps;
  std::vector<std::string> Tracks;  // "index,velocity,<16 steps as 0/1>,p1..p6"
};

std::string PatternText(const TBenchPattern& p) {
  std::string text = std::to_string(p.Tempo) + ",0\r\n";
  for (int t = 0; t < TrackCount; ++t) {
    if (t >= static_cast<int>(p.Tracks.size())) {
      text += "false,-1,100";
      for (int s = 0; s < StepCount; ++s) text += ",False";
      text += ",0,0,0,0,0,0\r\n";
      continue;
    }
    std::istringstream fields(p.Tracks[static_cast<std::size_t>(t)]);
    std::string index, velocity, steps, params;
    std::getline(fields, index, ',');
    std::getline(fields, velocity, ',');
    std::getline(fields, steps, ',');
    std::getline(fields, params);
    text += "false," + index + "," + velocity;
    for (char c : steps) text += c == '1' ? ",True" : ",False";
    text += "," + params + "\r\n";
  }
  return text;
}

// Patterns rendered to WAV files by this program, by FluidSynth's own
// file renderer and by TiMidity++, from the same MIDI file and SoundFont,
// best of three runs each, in one run of the benchmark.
void ComparePeers() {
  std::string folder = (std::filesystem::temp_directory_path() / "pulsimo-synth-bench-XXXXXX").string();
  if (!mkdtemp(folder.data())) return;
  const std::filesystem::path dir = folder;
  // Gone whatever way this ends, an exception included.
  const struct TRemoved {
    const std::filesystem::path& Dir;
    ~TRemoved() {
      std::error_code ec;
      std::filesystem::remove_all(Dir, ec);
    }
  } removed{dir};
  const std::string all = "1111111111111111";
  std::vector<std::string> busy, sends, randomPan, randomValues;
  for (int t = 0; t < TrackCount; ++t) busy.push_back(std::to_string(t * 5) + ",100," + all + ",64,100,64,127,0,0");
  // The eight longest-ringing instruments (crash, ride, china, ride bell, splash, crash 2, ride 2, open triangle).
  for (int index : {14, 16, 17, 18, 20, 22, 24, 46})
    sends.push_back(std::to_string(index) + ",100," + all + ",64,127,64,127,127,127");
  // The busy pattern with a random pan on every track.
  for (int t = 0; t < TrackCount; ++t) randomPan.push_back(std::to_string(t * 5) + ",100," + all + ",64,100,0,127,0,0");
  // Random instruments, velocities, steps and values (a fixed seed: the same pattern on every run).
  std::uint32_t seed = 20270103;
  const auto next = [&seed](int below) {
    seed = seed * 1664525U + 1013904223U;
    return static_cast<int>((seed >> 8) % static_cast<std::uint32_t>(below));
  };
  for (int t = 0; t < TrackCount; ++t) {
    std::string steps;
    for (int s = 0; s < StepCount; ++s) steps += next(2) ? '1' : '0';
    std::string track = std::to_string(next(60)) + "," + std::to_string(1 + next(127)) + "," + steps;
    for (int p = 0; p < 6; ++p) track += "," + std::to_string(next(128));
    randomValues.push_back(track);
  }
  const TBenchPattern patterns[] = {
      {"busy", "8 tracks on every step, reverb 127", 999, 2000, busy},
      {"light",
       "kick, snare, closed hi-hat in eighths",
       120,
       2000,
       {"1,100,1000100010001000,64,127,64,40,0,0", "3,100,0000100000001000,64,127,64,40,0,0",
        "7,90,1010101010101010,64,100,64,40,0,0"}},
      {"long cymbals",
       "crash, ride, china, splash on irregular steps",
       140,
       2000,
       {"14,110,1000000100100000,64,127,40,64,30,0", "16,90,0010010000010010,64,110,90,64,0,0",
        "17,100,0000100001000001,64,100,64,80,0,20", "20,100,0100000010000100,64,120,100,64,60,0"}},
      {"all sends 127", "8 cymbals on every step, every send 127", 999, 2000, sends},
      {"random pan", "the busy pattern, every track at a random pan", 999, 2000, randomPan},
      {"random values", "random instruments, steps and values, every parameter at random", 999, 2000, randomValues},
      {"1000 bars", "the busy pattern for 1000 bars", 999, 16000, busy},
  };
  const std::string font = Fonts().GeneralMidi.string();
  std::ofstream(dir / "timidity.cfg") << "soundfont " << font << "\n";
  std::printf("\nWhole renders, best of 3 (the same MIDI file and SoundFont for the peers)\n");
  std::printf("%-14s %-26s %9s %12s %14s %10s\n", "pattern", "renderer", "seconds", "x real time", "its time / ours",
              "peak MB");
  for (const TBenchPattern& p : patterns) {
    const std::string ticks = std::to_string(p.Steps);
    const std::string pattern = (dir / "p.dat").string(), mid = (dir / "p.mid").string();
    std::ofstream(pattern, std::ios::binary) << PatternText(p);
    if (TimedRun({PULSIMO_RENDER, "--ticks", ticks, "--format", "mid", "-o", mid, pattern}).Seconds < 0) continue;
    const double audioSeconds = p.Steps * 15.0 / p.Tempo;

    struct TPeer {
      const char* Name;
      bool Present;
      std::vector<std::string> Words;
      TRun Best;
    } peers[] = {
        {"Pulsimo (pulsimo-render)",
         true,
         {PULSIMO_RENDER, "--ticks", ticks, "--format", "wav", "-o", (dir / "p.wav").string(), pattern},
         {}},
        {"FluidSynth file renderer",
         Installed("fluidsynth"),
         {"fluidsynth", "-ni", "-q", "-r", "48000", "-F", (dir / "f.wav").string(), "-T", "wav", font, mid},
         {}},
        {"TiMidity++",
         Installed("timidity"),
         {"timidity", "-c", (dir / "timidity.cfg").string(), "-s", "48000", "-Ow", "-o", (dir / "t.wav").string(), mid},
         {}},
    };
    for (TPeer& peer : peers)
      for (int i = 0; peer.Present && i < 3; ++i) {
        const TRun run = TimedRun(peer.Words);
        if (run.Seconds >= 0 && (peer.Best.Seconds < 0 || run.Seconds < peer.Best.Seconds)) peer.Best = run;
      }
    for (const TPeer& peer : peers) {
      if (peer.Best.Seconds < 0) {
        std::printf("%-14s %-26s %s\n", p.Name, peer.Name, peer.Present ? "failed" : "not installed");
        continue;
      }
      std::printf("%-14s %-26s %9.3f %12.1f %14.2f %10.0f\n", p.Name, peer.Name, peer.Best.Seconds,
                  audioSeconds / peer.Best.Seconds,
                  peers[0].Best.Seconds > 0 ? peer.Best.Seconds / peers[0].Best.Seconds : 0.0, peer.Best.PeakMegabytes);
    }
    std::printf("%-14s (%s; %.1f s of audio)\n", "", p.Description, audioSeconds);
  }
}

}  // namespace
}  // namespace pulsimo

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  TStepRatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  pulsimo::ComparePeers();
}
