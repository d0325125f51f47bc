// SPDX-License-Identifier: GPL-3.0-or-later
// The MIDI input through a real JACK server (dummy back end, 48 kHz, 256
// frames), from a keyboard of the bench's own to a receiver on the chosen
// device, with the window's part (wait for a key, play it) on a thread of
// its own as the window's event loop would run it:
//  1. key to sound: frames from the cycle the key was sent in to the frame
//     the key's note-on reached the receiver (median, p99, max);
//  2. the step spacing at tempo 999 (720.72 frames a step) while playing, idle
//     and under a flood of 10,000 mixed messages a second on Pulsimo:in
//     (notes, controllers, clock, Start/Stop, system exclusive): how far the
//     frames between two steps lie from 720.72 (median, p99, max).
//
//   key_input_bench [KEYS] [SECONDS]     (default 200 keys, 4 s a run)

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "core/default_drum_params.h"
#include "input/key_input.h"
#include "output/jack/jack_output_service.h"
#include "sequencer/precise_step_clock.h"
#include "sequencer/transport.h"
#include "tests/output/jack/jack_test_support.h"

namespace {

// A sixteenth at tempo 999, 15 s / 999, at 48 kHz.
constexpr double FramesPerStep = 48000.0 * 15 / 999;

using namespace pulsimo;
using namespace std::chrono_literals;

class TNullView : public ITransportView {
  void SetDeviceChoiceEnabled(bool) override {}
  void SetPlayEnabled(bool) override {}
  void SetStepIntervalText(const std::string&) override {}
};

class TNullBoxes : public IMessageBoxes {
  void ShowMessage(const std::string&) override {}
  void ShowError(const std::string&) override {}
};

struct TFigures {
  double Median = 0, P99 = 0, Max = 0;
};

TFigures Figures(std::vector<double> values) {
  if (values.empty()) return {};
  std::sort(values.begin(), values.end());
  return {values[values.size() / 2], values[std::min(values.size() - 1, values.size() * 99 / 100)], values.back()};
}

}  // namespace

int main(int argc, char** argv) {
  const int keyCount = argc > 1 ? std::atoi(argv[1]) : 200;
  const int seconds = argc > 2 ? std::atoi(argv[2]) : 4;
  testing::TJackServer server;
  testing::TRecorder receiver("bench-recorder-" + std::to_string(::getpid()));
  testing::TKeySender keyboard("bench-keyboard");
  if (!server.Running() || !receiver.Running() || !keyboard.Running()) {
    std::fprintf(stderr, "the JACK server, the receiver or the keyboard did not start\n");
    return 1;
  }
  TKeyInput keys;
  TJackOutputService jack({.Keys = &keys});
  int device = -1;
  for (int i = 0, n = jack.DeviceCount(); i < n; ++i)
    if (jack.DeviceName(i) == receiver.PortName()) device = i;
  if (device < 0 || !jack.Open(device).Opened || !jack.ConnectInput(keyboard.PortName())) {
    std::fprintf(stderr, "cannot connect the bench's ports\n");
    return 1;
  }
  TDrumPattern pattern;
  ChooseInstrument(pattern, 0, 1);  // 36 Bass Drum 1 on every step
  for (int s = 0; s < StepCount; ++s) pattern.SetStep(0, s, true);
  pattern.SetTempo("999");
  TStepSequencer sequencer(pattern, jack);
  TPreciseStepClock clock;
  TNullView view;
  TNullBoxes boxes;
  TThreadRole sender{"sender"};
  TTransport transport(pattern, sequencer, sender, clock, view, boxes);

  // The window's part: each key played as it comes.
  std::atomic<bool> stop{false};
  std::thread window([&] {
    while (!stop.load()) {
      pollfd p{keys.WakeFd(), POLLIN, 0};
      if (poll(&p, 1, 20) != 1) continue;
      keys.Take([&](const TKeyEvent& key) {
        transport.Audition(key.On ? KeyPressAudition(pattern.Snapshot(), key.Note, key.Velocity).Audition
                                  : KeyReleaseAudition(key.Note));
      });
    }
  });
  std::this_thread::sleep_for(100ms);
  receiver.Take();

  // 1. Key to sound, stopped.
  std::vector<double> latency;
  for (int i = 0; i < keyCount; ++i) {
    if (!keyboard.Send({{0x99, 75, 100}})) continue;
    const std::optional<std::uint32_t> sent = keyboard.WaitSent(1s);
    const auto end = std::chrono::steady_clock::now() + 1s;
    bool heard = false;
    while (sent && !heard && std::chrono::steady_clock::now() < end) {
      for (const auto& e : receiver.Take())
        if (e.Bytes == std::vector<std::uint8_t>{0x99, 75, 100}) {
          latency.push_back(static_cast<double>(e.Frame - *sent));
          heard = true;
        }
      std::this_thread::sleep_for(200us);
    }
    keyboard.Send({{0x89, 75, 0}});
    keyboard.WaitSent(1s);
    std::this_thread::sleep_for(std::chrono::milliseconds(3 + i % 5));
    receiver.Take();
  }
  const TFigures key = Figures(latency);
  std::printf(
      "key to sound through JACK (frames at 48 kHz, period 256): keys %zu of %d, median %.0f, p99 %.0f, max %.0f\n",
      latency.size(), keyCount, key.Median, key.P99, key.Max);

  // 2. The steps, idle and under a flood.
  for (bool flood : {false, true}) {
    receiver.Take();
    transport.Play();
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    int sentMessages = 0;
    const auto start = std::chrono::steady_clock::now();
    while (std::chrono::steady_clock::now() < end) {
      if (!flood) {
        std::this_thread::sleep_for(5ms);
        continue;
      }
      // About 10,000 a second: 54 a 5.3 ms cycle, a note among them now and then.
      const std::vector<std::vector<std::uint8_t>> batch = testing::MixedFloodCycle();
      if (keyboard.Send(batch)) sentMessages += static_cast<int>(batch.size());
      keyboard.WaitSent(100ms);
    }
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    transport.Stop();
    std::this_thread::sleep_for(50ms);
    std::vector<std::uint32_t> steps;
    for (const auto& e : receiver.Take())
      if (e.Bytes == std::vector<std::uint8_t>{0x99, 36, 100}) steps.push_back(e.Frame);
    std::vector<double> errors;
    for (std::size_t i = 1; i < steps.size(); ++i)
      errors.push_back(std::abs(static_cast<double>(steps[i] - steps[i - 1]) - FramesPerStep));
    const TFigures spacing = Figures(errors);
    std::printf(
        "step spacing error at tempo 999, %s (%.0f messages/s on Pulsimo:in): steps %zu, median %.0f, p99 %.0f, max "
        "%.0f frames\n",
        flood ? "under a flood" : "idle", sentMessages / elapsed, steps.size(), spacing.Median, spacing.P99,
        spacing.Max);
  }
  std::printf("keys dropped by the input queue: %llu\n", static_cast<unsigned long long>(keys.Dropped()));
  stop = true;
  window.join();
  return 0;
}
