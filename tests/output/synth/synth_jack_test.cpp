// SPDX-License-Identifier: GPL-3.0-or-later
// The real-time path end to end: a JACK server of the test's own (dummy back
// end at 44.1 kHz, a name unique to this process), the synth's Open reaching
// it as the last audio system in its order, and a listening client that hears
// the hit at its true pitch.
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
#include "midi/gs_messages.h"
#include "output/bounded_call.h"
#include "output/jack/quiet_jack.h"
#include "output/synth/synth_output_service.h"
#include "render/offline_render.h"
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

// A client with two inputs that adds up the energy it hears.
class TEar {
 public:
  explicit TEar(const std::string& server) {
    WaitFor(
        [&] {
          Client = jack_client_open("pulsimo-ear", static_cast<jack_options_t>(JackNoStartServer | JackServerName),
                                    nullptr, server.c_str());
          return Client != nullptr;
        },
        5000ms);
    if (!Client) return;
    Left = jack_port_register(Client, "left", JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
    Right = jack_port_register(Client, "right", JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
    jack_set_process_callback(Client, Process, this);
    jack_activate(Client);
  }
  ~TEar() {
    if (Client) jack_client_close(Client);
  }
  bool ListenTo(const std::string& client) {
    const char** ports =
        jack_get_ports(Client, ("^" + client + ":").c_str(), JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput);
    if (!ports) return false;
    int connected = 0;
    jack_port_t* mine[] = {Left, Right};
    for (int i = 0; ports[i] && i < 2; ++i) connected += jack_connect(Client, ports[i], jack_port_name(mine[i])) == 0;
    jack_free(ports);
    return connected == 2;
  }
  static int Process(jack_nframes_t frames, void* self) {
    auto* ear = static_cast<TEar*>(self);
    double sum = 0;
    for (jack_port_t* port : {ear->Left, ear->Right}) {
      const auto* samples = static_cast<const float*>(jack_port_get_buffer(port, frames));
      for (jack_nframes_t i = 0; i < frames; ++i) sum += samples[i] * samples[i];
    }
    const auto* left = static_cast<const float*>(jack_port_get_buffer(ear->Left, frames));
    const std::uint64_t at = ear->Frames.load();
    for (jack_nframes_t i = 0; i < frames && at + i < ear->Heard.size(); ++i) ear->Heard[at + i] = left[i];
    ear->Energy.fetch_add(sum);
    ear->Frames.fetch_add(frames);
    return 0;
  }

  jack_client_t* Client = nullptr;
  jack_port_t* Left = nullptr;
  jack_port_t* Right = nullptr;
  std::atomic<double> Energy{0};
  std::atomic<std::uint64_t> Frames{0};
  std::vector<float> Heard = std::vector<float>(10 * 44100);  // the left channel, from the start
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
  TEar ear(server.Name);
  ASSERT_NE(ear.Client, nullptr) << "the test's JACK server did not start";

  TSynthOutputService service({FindSoundFonts()});
  ASSERT_TRUE(service.Open(0));
  EXPECT_EQ(service.AudioDriver(), "jack");
  ASSERT_TRUE(ear.ListenTo(SynthDeviceName));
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
}

TEST(SynthThroughJack, ClosingOnAFrozenServerIsBounded) {
  QuietJack();
  testing::TJackServer server;
  ASSERT_TRUE(server.Running());
  {
    TSynthOutputService service({FindSoundFonts()});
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
  TSynthOutputService service({FindSoundFonts()});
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
