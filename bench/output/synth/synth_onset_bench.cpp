// SPDX-License-Identifier: GPL-3.0-or-later
// Where the live synth's hits sound in its JACK audio output: claves on every
// third step at tempo 999 (45 ms apart, 33.75 of the synth's blocks), played by the step clock as the
// program plays, heard by a client of the bench's own. A hit's error is how
// far its onset lies from the first one's plus its steps' time, in frames.
//
//   synth_onset_bench [SECONDS]     (default 10 s)
// Starts its own JACK server (dummy back end, 48 kHz, 256 frames).
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

#include "midi/gs_messages.h"
#include "output/jack/jack_output_service.h"
#include "output/jack/quiet_jack.h"
#include "output/synth/synth_output_service.h"
#include "sequencer/precise_step_clock.h"
#include "tests/output/jack/jack_test_support.h"

int main(int argc, char** argv) {
  using namespace pulsimo;
  const double seconds = std::clamp(argc > 1 ? std::atof(argv[1]) : 10.0, 1.0, 60.0);
  constexpr int Rate = 48000;
  constexpr int Spacing = Rate * 45 / 1000;  // three steps of 15 ms
  QuietJack();
  testing::TJackServer server;
  if (!server.Running()) {
    std::fprintf(stderr, "jackd did not start\n");
    return 1;
  }
  testing::TAudioEar ear(server.Name(), static_cast<int>(seconds) + 5, Rate);
  TJackOutputService client;
  TSynthOutputService service({FindSoundFonts(), false, std::nullopt, &client});
  if (!ear.Client || !service.Open(0) || service.AudioDriver() != "jack" || !ear.ListenTo("Pulsimo")) {
    std::fprintf(stderr, "the synth cannot be heard through JACK\n");
    return 1;
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(300));

  TPatternSnapshot pattern;
  pattern.Tracks[0].Params = {64, 127, 64, 0, 0, 0};
  const int hits = static_cast<int>(seconds * 1000 / 45);
  {
    TPreciseStepClock clock;
    int tick = 0;
    clock.Start(15, [&](TMessageTime at) {
      if (tick++ % 3 != 0 || tick / 3 >= hits) return;
      for (TShortMessage word : HitBurst(pattern, 100, 75, 0)) service.SendShort(at, word);
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(static_cast<int>(seconds * 1000) + 100));
    clock.Stop();
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  service.Close();

  float peak = 0;
  for (float x : ear.Heard) peak = std::max(peak, std::fabs(x));
  std::vector<long> onsets;
  for (std::size_t t = 0; t < ear.Heard.size(); ++t)
    if (std::fabs(ear.Heard[t]) > peak / 3) {
      onsets.push_back(static_cast<long>(t));
      t += Spacing / 2;
    }
  if (onsets.size() < 10) {
    std::fprintf(stderr, "only %zu hits heard\n", onsets.size());
    return 1;
  }
  std::vector<long> errors;
  for (std::size_t k = 0; k < onsets.size(); ++k)
    errors.push_back(std::labs(onsets[k] - onsets[0] - static_cast<long>(k) * Spacing));
  std::sort(errors.begin(), errors.end());
  const auto at = [&](double q) {
    return errors[static_cast<std::size_t>(q * static_cast<double>(errors.size() - 1))];
  };
  std::printf("%zu hits of the live synth through JACK (48000 Hz, 256 frames), 45 ms apart at tempo 999\n",
              onsets.size());
  std::printf("onset error, frames   median   p99   max   (the synth's block is 64 frames)\n");
  std::printf("                     %7ld %5ld %5ld\n", at(0.5), at(0.99), errors.back());
  return 0;
}
