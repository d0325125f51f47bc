// SPDX-License-Identifier: GPL-3.0-or-later
// The real-time path end to end: a JACK server of the test's own (dummy back
// end at 44.1 kHz, a name unique to this process), the synth's Open reaching
// it as the last audio system in its order and rendering in the program's
// JACK client, and a listening client that hears the hit at its true pitch.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <jack/jack.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <numbers>
#include <string>
#include <thread>

#include "core/default_drum_params.h"
#include "input/key_input.h"
#include "midi/gs_messages.h"
#include "output/bounded_call.h"
#include "output/jack/jack_output_service.h"
#include "output/jack/quiet_jack.h"
#include "output/synth/synth_output_service.h"
#include "render/offline_render.h"
#include "sequencer/key_hits.h"
#include "tests/output/jack/jack_test_support.h"

namespace pulsimo {
namespace {

using namespace std::chrono_literals;

constexpr int Cowbell = 56;

template <typename F>
bool WaitFor(F condition, std::chrono::milliseconds timeout) {
  const auto end = std::chrono::steady_clock::now() + timeout;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(10ms);
  }
  return true;
}

class TJackServer {
 public:
  TJackServer() : Name("pulsimo-synth-test-" + std::to_string(::getpid())) {
    Pid = ::fork();
    if (Pid == 0) {
      const int devNull = ::open("/dev/null", O_WRONLY);
      ::dup2(devNull, 1);
      ::dup2(devNull, 2);
      ::execlp("jackd", "jackd", "-n", Name.c_str(), "--no-realtime", "-d", "dummy", "-r", "44100", "-p", "256",
               nullptr);
      ::_exit(127);
    }
  }
  ~TJackServer() {
    if (Pid <= 0) return;
    ::kill(Pid, SIGTERM);
    for (int i = 0; i < 300 && ::waitpid(Pid, nullptr, WNOHANG) == 0; ++i) std::this_thread::sleep_for(10ms);
    if (::waitpid(Pid, nullptr, WNOHANG) == 0) {
      ::kill(Pid, SIGKILL);
      ::waitpid(Pid, nullptr, 0);
    }
  }
  std::string Name;
  pid_t Pid = -1;
};

// The strongest frequency in a stretch of samples, on a grid of 1/4 semitones.
double MainFrequency(const float* samples, std::size_t count, double rate) {
  double best = 0, bestFrequency = 0;
  for (double f = 50; f < 8000; f *= std::pow(2.0, 1.0 / 48)) {
    double re = 0, im = 0;
    for (std::size_t i = 0; i < count; ++i) {
      re += samples[i] * std::cos(2 * std::numbers::pi * f * static_cast<double>(i) / rate);
      im += samples[i] * std::sin(2 * std::numbers::pi * f * static_cast<double>(i) / rate);
    }
    if (re * re + im * im > best) {
      best = re * re + im * im;
      bestFrequency = f;
    }
  }
  return bestFrequency;
}

TEST(SynthThroughJack, AHitSentToTheOpenDeviceIsHeard) {
  QuietJack();
  TJackServer server;
  ASSERT_GT(server.Pid, 0);
  ::setenv("JACK_DEFAULT_SERVER", server.Name.c_str(), 1);
  testing::TAudioEar ear(server.Name);
  ASSERT_NE(ear.Client, nullptr) << "the test's JACK server did not start";

  TJackOutputService client;
  TSynthOutputService service({FindSoundFonts(), false, std::nullopt, &client});
  ASSERT_TRUE(service.Open(0));
  EXPECT_EQ(service.AudioDriver(), "jack");
  // The synth's audio comes from the program's one client, beside its MIDI ports.
  ASSERT_TRUE(ear.ListenTo("Pulsimo"));
  EXPECT_EQ(client.OutputPortName(), "Pulsimo:out");
  service.Send(TMessageClock::now(), GsReset);

  const std::uint64_t start = ear.Frames.load();
  ASSERT_TRUE(WaitFor([&] { return ear.Frames.load() > start + 4800; }, 3000ms)) << "no audio flows";
  EXPECT_LT(ear.Energy.load(), 1e-6) << "silence before any hit";

  TPatternSnapshot pattern;
  pattern.Tracks[0].Params = {64, 127, 64, 0, 0, 0};
  const TMessageTime now = TMessageClock::now();
  for (TShortMessage word : HitBurst(pattern, 100, Cowbell, 0)) service.SendShort(now, word);
  ASSERT_TRUE(WaitFor([&] { return ear.Energy.load() > 0.01; }, 3000ms)) << "the cowbell is not heard";
  const std::uint64_t heardAt = ear.Frames.load();
  ASSERT_TRUE(WaitFor([&] { return ear.Frames.load() > heardAt + 8192; }, 3000ms));

  // The same hit rendered offline at 48 kHz: the same main frequency.
  TRecordingOutput recorder;
  for (TShortMessage word : HitBurst(pattern, 100, Cowbell, 0)) recorder.SendShort(AfterPlay(0), word);
  const TRenderedAudio offline = RenderMessages(recorder.Messages, *FindSoundFonts(), 200, TOfflineMode::Straight);
  std::size_t onset = 0;
  while (onset < heardAt && std::fabs(ear.Heard[onset]) < 1e-4F) ++onset;
  const double live = MainFrequency(ear.Heard.data() + onset + 441 * 5 / 10, 44100 * 55 / 1000, 44100);
  const double expected = MainFrequency(offline.Left.data() + 240, 48 * 55, 48000);
  EXPECT_NEAR(live / expected, 1.0, 0.02) << live << " Hz heard, " << expected << " Hz rendered";

  service.Reset();
  service.Close();
  EXPECT_TRUE(service.AudioDriver().empty());
  // The audio ports go with the synth; the client stays.
  EXPECT_FALSE(ear.ListenTo("Pulsimo"));
  EXPECT_EQ(client.OutputPortName(), "Pulsimo:out");
}

TEST(SynthThroughJack, EachHitSoundsAtTheFrameOfItsMomentToTheSynthsBlock) {
  QuietJack();
  TJackServer server;
  ASSERT_GT(server.Pid, 0);
  ::setenv("JACK_DEFAULT_SERVER", server.Name.c_str(), 1);
  // The first ear waits for the server to come up.
  auto ear = std::make_unique<testing::TAudioEar>(server.Name);
  ASSERT_NE(ear->Client, nullptr) << "the test's JACK server did not start";
  TJackOutputService client;
  TSynthOutputService service({FindSoundFonts(), false, std::nullopt, &client});
  ASSERT_TRUE(service.Open(0));
  ASSERT_EQ(service.AudioDriver(), "jack");

  // Claves every fourth step at tempo 999, each sent at its moment as a step
  // tick sends it, a little late or not: 60 ms apart, 2646 frames. A try in
  // which the server overran (a slow machine, a sanitizer) does not count.
  for (int attempt = 1;; ++attempt) {
    if (attempt > 1) ear = std::make_unique<testing::TAudioEar>(server.Name);
    ASSERT_TRUE(ear->ListenTo("Pulsimo"));
    const std::uint64_t start = ear->Frames.load();
    ASSERT_TRUE(WaitFor([&] { return ear->Frames.load() > start + 4410; }, 3000ms)) << "no audio flows";
    constexpr int Hits = 40;
    TPatternSnapshot pattern;
    pattern.Tracks[0].Params = {64, 127, 64, 0, 0, 0};
    const TMessageTime first = TMessageClock::now() + 100ms;
    for (int k = 0; k < Hits; ++k) {
      const TMessageTime at = first + k * 60ms;
      std::this_thread::sleep_until(at + std::chrono::microseconds(k % 7 * 150));
      for (TShortMessage word : HitBurst(pattern, 100, 75, 0)) service.SendShort(at, word);
    }
    const std::uint64_t sent = ear->Frames.load();
    ASSERT_TRUE(WaitFor([&] { return ear->Frames.load() > sent + 8192; }, 3000ms));
    ASSERT_LT(ear->Frames.load(), ear->Heard.size());

    float peak = 0;
    for (float x : ear->Heard) peak = std::max(peak, std::fabs(x));
    ASSERT_GT(peak, 0.01F);
    std::vector<std::int64_t> onsets;
    for (std::size_t t = 0; t < ear->Heard.size() && onsets.size() < Hits; ++t)
      if (std::fabs(ear->Heard[t]) > peak / 3) {
        onsets.push_back(static_cast<std::int64_t>(t));
        t += 1500;  // past this hit's loud part
      }
    ASSERT_EQ(onsets.size(), static_cast<std::size_t>(Hits));
    std::int64_t worst = 0;
    for (std::size_t k = 1; k < onsets.size(); ++k) worst = std::max(worst, std::abs(onsets[k] - onsets[k - 1] - 2646));
    // Each onset within the synth's block of its moment: two differ by less than two blocks.
    if (worst <= 2 * 64) break;
    ASSERT_GT(ear->Xruns.load(), 0) << "the spacing of two hits is off by " << worst << " frames";
    if (attempt == 3) GTEST_SKIP() << "the server overran in every try";
  }
  service.Close();
}

// The synth as the device, rendering in the program's JACK client: a key on
// Pulsimo:in is heard in the cycle it came in, from its own frame to the
// synth's block, where by the window it would take two periods and more.
TEST(SynthThroughJack, AKeySoundsInTheCycleItCameIn) {
  QuietJack();
  TJackServer server;
  ASSERT_GT(server.Pid, 0);
  ::setenv("JACK_DEFAULT_SERVER", server.Name.c_str(), 1);
  auto ear = std::make_unique<testing::TAudioEar>(server.Name);
  ASSERT_NE(ear->Client, nullptr) << "the test's JACK server did not start";
  TKeyInput keys;
  TJackOutputService client({.Keys = &keys});
  TSynthOutputService service({FindSoundFonts(), false, std::nullopt, &client});
  ASSERT_TRUE(service.Open(0));
  ASSERT_EQ(service.AudioDriver(), "jack");
  testing::TKeySender keyboard("keys-" + std::to_string(::getpid()));
  ASSERT_TRUE(keyboard.Running());
  ASSERT_TRUE(client.ConnectInput(keyboard.PortName()));
  TDrumPattern pattern;
  TKeyHits hits(pattern);
  keys.SetPlayer(&hits);
  hits.SetActive(true);

  for (int attempt = 1;; ++attempt) {
    if (attempt > 1) ear = std::make_unique<testing::TAudioEar>(server.Name);
    ASSERT_TRUE(ear->ListenTo("Pulsimo"));
    const std::uint64_t start = ear->Frames.load();
    ASSERT_TRUE(WaitFor([&] { return ear->Frames.load() > start + 4410; }, 3000ms)) << "no audio flows";
    // 75 Claves, each key at another frame of its cycle, 100 ms apart.
    constexpr int Keys = 5;
    std::vector<std::int64_t> keyAt;
    for (int k = 0; k < Keys; ++k) {
      const std::uint32_t offset = 50U * static_cast<std::uint32_t>(k);
      ASSERT_TRUE(keyboard.Send({{0x99, 75, 110}}, offset));
      const std::optional<std::uint32_t> cycle = keyboard.WaitSent(1s);
      ASSERT_TRUE(cycle);
      keyAt.push_back(static_cast<std::int32_t>(*cycle + offset - ear->FirstFrame.load()));
      std::this_thread::sleep_for(50ms);
      ASSERT_TRUE(keyboard.Send({{0x89, 75, 0}}, offset));
      ASSERT_TRUE(keyboard.WaitSent(1s));
      std::this_thread::sleep_for(50ms);
    }
    const std::uint64_t sent = ear->Frames.load();
    ASSERT_TRUE(WaitFor([&] { return ear->Frames.load() > sent + 4096; }, 3000ms));
    ASSERT_LT(ear->Frames.load(), ear->Heard.size());
    float peak = 0;
    for (float x : ear->Heard) peak = std::max(peak, std::fabs(x));
    ASSERT_GT(peak, 0.01F) << "the keys were not heard";
    std::int64_t worst = 0;
    for (const std::int64_t at : keyAt) {
      ASSERT_GE(at, 0);
      std::int64_t onset = at;
      while (onset < at + 4410 && std::fabs(ear->Heard[static_cast<std::size_t>(onset)]) < 1e-4F) ++onset;
      std::printf("key at frame %lld: heard %lld frames after it\n", static_cast<long long>(at),
                  static_cast<long long>(onset - at));
      worst = std::max(worst, onset - at);
      bool before = false;
      for (std::int64_t t = std::max<std::int64_t>(0, at - 256); t < at; ++t)
        before = before || std::fabs(ear->Heard[static_cast<std::size_t>(t)]) > peak / 3;
      EXPECT_FALSE(before) << "heard before the key";
    }
    // Within the synth's block (64 frames) of the key's own frame.
    if (worst <= 64) break;
    ASSERT_GT(ear->Xruns.load(), 0) << "a key was heard " << worst << " frames after it came";
    if (attempt == 3) GTEST_SKIP() << "the server overran in every try";
  }
  keys.SetPlayer(nullptr);
  service.Close();
}

TEST(SynthThroughJack, ClosingOnAFrozenServerIsBounded) {
  QuietJack();
  testing::TJackServer server;
  ASSERT_TRUE(server.Running());
  {
    TJackOutputService client;
    TSynthOutputService service({FindSoundFonts(), false, std::nullopt, &client});
    ASSERT_TRUE(service.Open(0));
    ASSERT_EQ(service.AudioDriver(), "jack");
    server.Freeze();
    const auto start = std::chrono::steady_clock::now();
    service.Close();
    const auto took = std::chrono::steady_clock::now() - start;
    server.Thaw();
    EXPECT_LT(took, std::chrono::milliseconds(TSynthOutputService::CloseBoundMs + 1000)) << "the close was held";
  }
  // The given-up close ends once the server goes on.
  EXPECT_TRUE(WaitFor([] { return BoundedCallsInFlight() == 0; }, 10s));
}

TEST(SynthThroughJack, AServerThatGoesAwayIsToldAndTheSynthOpensAgainOnItsReturn) {
  QuietJack();
  testing::TJackServer server;
  ASSERT_TRUE(server.Running());
  TJackOutputService client;
  TSynthOutputService service({FindSoundFonts(), false, std::nullopt, &client});
  ASSERT_TRUE(service.Open(0));
  ASSERT_EQ(service.AudioDriver(), "jack");
  EXPECT_FALSE(service.Health().Lost);
  server.Kill();
  EXPECT_TRUE(WaitFor([&] { return service.Health().Lost; }, 3000ms)) << "the server's end was not noticed";
  service.Close();
  EXPECT_FALSE(service.Health().Lost) << "nothing open, nothing lost";
  // Back under its name (which frees its slot), the synth plays through it
  // again; opening and closing its clients frees their names too.
  ASSERT_TRUE(server.Restart());
  ASSERT_TRUE(service.Open(0));
  EXPECT_EQ(service.AudioDriver(), "jack");
  EXPECT_FALSE(service.Health().Lost);
  service.Close();
}

}  // namespace
}  // namespace pulsimo
