// SPDX-License-Identifier: GPL-3.0-or-later
// Timing of one message every 15 ms through the program's JACK back end and
// through RtMidi's JACK output, side by side in one run against one receiver.
// The timing error of a message is how far its arrival at the receiver lies
// from its send time plus that output's typical (median) latency; the
// latency spread is the latest minus the earliest latency of the run.
// Then the same on the step clock at tempo 999 (a step every 15 ms), as the
// program plays: the spacing error of a note is how far the frames between it
// and the one before lie from the step interval's 720 frames.
//
// Then keys while the program plays, idle and under a flood of input: key
// to output in frames, and the process callback's time per cycle.
// Last, a 200 ms stall of the server one second into 5 s of steps, and the
// spacing in the second after it goes on and from then on.
//
//   jack_timing_bench [SECONDS] [BUSY] [rt]     (default 4 s, no busy processes)
// Starts its own JACK server (dummy back end, 48 kHz, 256 frames; with rt at
// real-time priority), and BUSY processes at nice 0 that keep a core busy
// each until the bench ends.

#include <RtMidi.h>
#include <jack/jack.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "core/default_drum_params.h"
#include "input/key_input.h"
#include "output/jack/jack_output_service.h"
#include "output/jack/quiet_jack.h"
#include "sequencer/key_hits.h"
#include "sequencer/precise_step_clock.h"
#include "sequencer/transport.h"
#include "tests/fakes/fake_message_boxes.h"
#include "tests/fakes/null_transport_view.h"
#include "tests/output/jack/jack_test_support.h"

namespace {

using namespace pulsimo;

constexpr double Rate = 48000.0;

struct TFigures {
  double Median, P99, Max;
  double Spread;  // latest minus earliest latency
  double P999 = 0;
};

// Processes that spin until they are stopped by their process id, or at
// most for limitSeconds.
std::vector<pid_t> StartBusy(int count, int limitSeconds) {
  std::vector<pid_t> pids;
  for (int i = 0; i < count; ++i) {
    const pid_t pid = ::fork();
    if (pid == 0) {
      ::alarm(static_cast<unsigned>(limitSeconds));
      volatile unsigned long spins = 0;
      for (;;) spins = spins + 1;
    }
    if (pid > 0) pids.push_back(pid);
  }
  return pids;
}

void StopBusy(const std::vector<pid_t>& pids) {
  for (pid_t pid : pids) ::kill(pid, SIGTERM);
  for (pid_t pid : pids) ::waitpid(pid, nullptr, 0);
}

// Message i carries i in its note and velocity.
std::pair<unsigned char, unsigned char> Tag(int i) {
  return {static_cast<unsigned char>(i / 127), static_cast<unsigned char>(1 + i % 127)};
}
int Index(unsigned char note, unsigned char velocity) { return note * 127 + velocity - 1; }

// frames[i] < 0: message i did not arrive.
TFigures ErrorsMs(const std::vector<double>& sentUs, const std::vector<double>& frames) {
  std::vector<double> latency;
  for (std::size_t i = 0; i < frames.size(); ++i)
    if (frames[i] >= 0) latency.push_back(frames[i] - sentUs[i] * Rate / 1e6);
  std::vector<double> sorted = latency;
  std::sort(sorted.begin(), sorted.end());
  const double typical = sorted[sorted.size() / 2];
  std::vector<double> errors;
  for (double l : latency) errors.push_back(std::abs(l - typical) / Rate * 1000.0);
  std::sort(errors.begin(), errors.end());
  auto at = [&](double q) { return errors[std::min(errors.size() - 1, static_cast<std::size_t>(q * errors.size()))]; };
  return {at(0.5), at(0.99), errors.back(), (sorted.back() - sorted.front()) / Rate * 1000.0};
}

// Frames between consecutive arrivals, less the ideal; arrivals[i] < 0: lost.
TFigures SpacingErrors(const std::vector<double>& arrivals, double ideal) {
  std::vector<double> errors;
  for (std::size_t i = 1; i < arrivals.size(); ++i)
    if (arrivals[i] >= 0 && arrivals[i - 1] >= 0) errors.push_back(std::abs(arrivals[i] - arrivals[i - 1] - ideal));
  if (errors.empty()) return {};
  std::sort(errors.begin(), errors.end());
  auto at = [&](double q) { return errors[std::min(errors.size() - 1, static_cast<std::size_t>(q * errors.size()))]; };
  return {at(0.5), at(0.99), errors.back(), 0, at(0.999)};
}

}  // namespace

int main(int argc, char** argv) {
  const double seconds = std::min(argc > 1 ? std::atof(argv[1]) : 4.0, 60.0);
  const int busy = std::clamp(argc > 2 ? std::atoi(argv[2]) : 0, 0, 64);
  QuietJack();

  const bool realtime = argc > 3 && std::string(argv[3]) == "rt";
  testing::TJackServer server(realtime);
  if (!server.Running()) {
    std::fprintf(stderr, "jackd did not start\n");
    return 1;
  }
  testing::TRecorder receiver("bench-receiver-" + std::to_string(::getpid()));
  if (!receiver.Running()) {
    std::fprintf(stderr, "the receiver did not start\n");
    return 1;
  }

  TKeyInput keys;
  TJackOutputService ours({.ClientName = "pulsimo-bench", .Keys = &keys});
  int ourIndex = -1;
  for (int i = 0, n = ours.DeviceCount(); i < n; ++i)
    if (ours.DeviceName(i) == receiver.PortName()) ourIndex = i;
  RtMidiOut theirs(RtMidi::UNIX_JACK, "rtmidi-bench");
  int theirIndex = -1;
  for (unsigned i = 0, n = theirs.getPortCount(); i < n; ++i)
    if (theirs.getPortName(i) == receiver.PortName()) theirIndex = static_cast<int>(i);
  if (ourIndex < 0 || theirIndex < 0 || !ours.Open(ourIndex)) {
    std::fprintf(stderr, "cannot reach the receiver\n");
    return 1;
  }
  theirs.openPort(static_cast<unsigned>(theirIndex), "out");
  std::this_thread::sleep_for(std::chrono::milliseconds(200));  // connections settle
  receiver.Take();
  const std::vector<pid_t> busyPids = StartBusy(busy, static_cast<int>(4 * seconds) + 30);
  // The device's messages are handed over this much ahead, as the step clock does.
  const std::chrono::nanoseconds lead = ours.Lead();

  // Ours on channel 10, RtMidi's on channel 1, sent back to back on each 15 ms step.
  const int count = static_cast<int>(seconds * 1000 / 15);
  std::vector<double> ourSent, theirSent;
  auto next = std::chrono::steady_clock::now();
  for (int i = 0; i < count; ++i) {
    std::this_thread::sleep_until(next);
    const auto [note, velocity] = Tag(i);
    ourSent.push_back(static_cast<double>(jack_get_time()));
    ours.SendShort(TMessageClock::now() + lead, 0x99 + note * 256U + velocity * 65536U);
    const unsigned char message[3] = {0x90, note, velocity};
    theirSent.push_back(static_cast<double>(jack_get_time()));
    theirs.sendMessage(message, 3);
    next += std::chrono::milliseconds(15);
  }
  // The step clock's ticks, as the program plays at tempo 999.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  const int base = count;
  std::atomic<int> ticks{0};
  bool realTime = false;
  {
    TPreciseStepClock clock;
    clock.SetLead(lead);
    clock.Start(15, [&](TMessageTime at) {
      const int i = base + ticks.load(std::memory_order_relaxed);
      if (i >= 2 * count) return;
      const auto [note, velocity] = Tag(i);
      ours.SendShort(at, 0x99 + note * 256U + velocity * 65536U);
      const unsigned char message[3] = {0x90, note, velocity};
      theirs.sendMessage(message, 3);
      ticks.fetch_add(1, std::memory_order_relaxed);
    });
    while (ticks.load() < count) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    realTime = clock.RealTime();
    clock.Stop();
  }
  // What was handed on ahead is out by now.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  theirs.closePort();

  std::vector<double> ourFrames(2 * count, -1), theirFrames(2 * count, -1);
  int ourLost = 2 * count, theirLost = 2 * count;
  const auto received = receiver.Take();
  for (const auto& e : received) {
    if (e.Bytes.size() != 3) continue;
    const int i = Index(e.Bytes[1], e.Bytes[2]);
    if (i < 0 || i >= 2 * count) continue;
    if (e.Bytes[0] == 0x99 && ourFrames[i] < 0) ourFrames[i] = e.Frame, --ourLost;
    if (e.Bytes[0] == 0x90 && theirFrames[i] < 0) theirFrames[i] = e.Frame, --theirLost;
  }
  if (ourLost == 2 * count || theirLost == 2 * count) {
    std::fprintf(stderr, "nothing arrived\n");
    return 1;
  }

  const TFigures o = ErrorsMs(ourSent, {ourFrames.begin(), ourFrames.begin() + count});
  const TFigures t = ErrorsMs(theirSent, {theirFrames.begin(), theirFrames.begin() + count});
  std::printf("%d messages 15 ms apart through each output (JACK dummy, 48000 Hz, 256 frames = 5.333 ms, %s)\n", count,
              realtime ? "real-time server" : "server not real-time");
  std::printf("timing error, ms          median       p99       max  latency spread\n");
  std::printf("Pulsimo JACK back end   %9.4f %9.4f %9.4f %9.4f\n", o.Median, o.P99, o.Max, o.Spread);
  std::printf("RtMidi JACK output      %9.4f %9.4f %9.4f %9.4f\n", t.Median, t.P99, t.Max, t.Spread);
  auto ratio = [](double a, double b) { return b > 0 ? a / b : INFINITY; };
  std::printf("ratio RtMidi / Pulsimo  %9.1f %9.1f %9.1f %9.1f\n", ratio(t.Median, o.Median), ratio(t.P99, o.P99),
              ratio(t.Max, o.Max), ratio(t.Spread, o.Spread));
  std::printf("not arrived (both runs): Pulsimo %d, RtMidi %d; counted lost by Pulsimo: %llu; overrun cycles: %u\n",
              ourLost, theirLost, static_cast<unsigned long long>(ours.DroppedCount()), receiver.Xruns());

  const double ideal = 15.0 * Rate / 1000.0;
  const TFigures os = SpacingErrors({ourFrames.begin() + count, ourFrames.end()}, ideal);
  const TFigures ts = SpacingErrors({theirFrames.begin() + count, theirFrames.end()}, ideal);
  std::printf("\n%d steps on the step clock at tempo 999 (15 ms = %.0f frames), %d busy processes\n", count, ideal,
              busy);
  std::printf("spacing error, frames     median       p99     p99.9       max\n");
  std::printf("Pulsimo JACK back end   %9.1f %9.1f %9.1f %9.1f\n", os.Median, os.P99, os.P999, os.Max);
  std::printf("RtMidi JACK output      %9.1f %9.1f %9.1f %9.1f\n", ts.Median, ts.P99, ts.P999, ts.Max);
  std::printf("ratio RtMidi / Pulsimo  %9.1f %9.1f %9.1f   (1 frame where Pulsimo has 0)\n",
              ts.Median / std::max(os.Median, 1.0), ts.P99 / std::max(os.P99, 1.0), ts.Max / std::max(os.Max, 1.0));
  const TOutputHealth health = ours.Health();
  std::printf("Pulsimo: dropped %llu, late %llu, xruns %llu; step clock thread %s\n",
              static_cast<unsigned long long>(health.Dropped), static_cast<unsigned long long>(health.Late),
              static_cast<unsigned long long>(health.Xruns), realTime ? "SCHED_FIFO" : "normal scheduler");

  // Keys while the program plays (tempo 999, a kick on every step, on the
  // server's frames), idle and under a flood of 10,000 mixed messages a
  // second on Pulsimo:in: each key's note-on against the key's own frame,
  // the steps' spacing, and the process callback's time in each cycle.
  const std::string pid = std::to_string(::getpid());
  testing::TKeySender keyboard("bench-keyboard-" + pid);
  testing::TKeySender flooder("bench-flood-" + pid);
  if (!keyboard.Running() || !flooder.Running() || !ours.ConnectInput(keyboard.PortName()) ||
      !ours.ConnectInput(flooder.PortName())) {
    std::fprintf(stderr, "cannot connect the keyboards\n");
    return 1;
  }
  TDrumPattern pattern;
  ChooseInstrument(pattern, 0, 1);  // 36 Bass Drum 1 on every step
  for (int s = 0; s < StepCount; ++s) pattern.SetStep(0, s, true);
  pattern.SetTempo("999");
  TKeyHits hits(pattern);
  keys.SetPlayer(&hits);
  hits.SetActive(true);
  TStepSequencer sequencer(pattern, ours);
  TPreciseStepClock playClock;
  testing::TNullTransportView view;
  testing::TFakeBoxes boxes;
  TThreadRole sender{"sender"};
  TTransport transport(pattern, sequencer, sender, playClock, view, boxes);
  transport.PlayOnFrames(&ours);
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  std::printf("\nplaying at tempo 999 on the server's frames, keys sounded in their own cycle, %d busy processes\n",
              busy);
  std::printf("                spacing error, frames               key to output, frames   callback, us\n");
  std::printf("                   median   p99  p99.9   max  steps    median   max  keys    median   max\n");
  for (const bool flood : {false, true}) {
    receiver.Take();
    ours.ResetCallbackTimes();
    std::atomic<bool> flooding{flood};
    std::atomic<long> floodSent{0};
    std::thread floodThread([&] {
      while (flooding.load()) {
        const std::vector<std::vector<std::uint8_t>> batch = testing::MixedFloodCycle();
        if (flooder.Send(batch)) floodSent += static_cast<long>(batch.size());
        flooder.WaitSent(std::chrono::milliseconds(100));
      }
    });
    const auto start = std::chrono::steady_clock::now();
    transport.Play();
    std::vector<double> keyFrames;
    for (int i = 0; std::chrono::steady_clock::now() - start < std::chrono::duration<double>(seconds); ++i) {
      const auto offset = static_cast<std::uint32_t>(37 * i % 256);
      if (!keyboard.Send({{0x99, 75, 100}}, offset)) continue;
      if (const std::optional<std::uint32_t> cycle = keyboard.WaitSent(std::chrono::seconds(1)))
        keyFrames.push_back(static_cast<double>(*cycle + offset));
      if (keyboard.Send({{0x89, 75, 0}}, offset)) keyboard.WaitSent(std::chrono::seconds(1));
      std::this_thread::sleep_for(std::chrono::milliseconds(10 + i % 7));
    }
    flooding = false;
    floodThread.join();
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    transport.Stop();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const TJackOutputService::TCallbackTimes callback = ours.CallbackTimes();
    std::vector<double> steps, keyNotes;
    for (const auto& e : receiver.Take()) {
      if (e.Bytes == std::vector<std::uint8_t>{0x99, 36, 100}) steps.push_back(e.Frame);
      if (e.Bytes == std::vector<std::uint8_t>{0x99, 75, 100}) keyNotes.push_back(e.Frame);
    }
    std::vector<double> keyDelays;
    for (std::size_t k = 0; k < keyNotes.size() && k < keyFrames.size(); ++k)
      keyDelays.push_back(static_cast<double>(static_cast<std::int32_t>(static_cast<std::uint32_t>(keyNotes[k]) -
                                                                        static_cast<std::uint32_t>(keyFrames[k]))));
    std::sort(keyDelays.begin(), keyDelays.end());
    const TFigures spacing = SpacingErrors(steps, Rate * 15 / 999);
    char label[64];
    std::snprintf(label, sizeof label, flood ? "flood %5.0f/s" : "idle", static_cast<double>(floodSent) / elapsed);
    std::printf("%-15s %9.1f %5.1f %6.1f %5.1f %6zu %9.0f %5.0f %5zu %9.0f %5.0f\n", label, spacing.Median, spacing.P99,
                spacing.P999, spacing.Max, steps.size(), keyDelays.empty() ? -1.0 : keyDelays[keyDelays.size() / 2],
                keyDelays.empty() ? -1.0 : keyDelays.back(), keyDelays.size(), callback.MedianUs, callback.MaxUs);
  }
  keys.SetPlayer(nullptr);
  StopBusy(busyPids);
  ours.Close();
  std::this_thread::sleep_for(std::chrono::milliseconds(100));

  // A 200 ms stall of the server one second into 5 s of steps: how soon the
  // spacing is exact again once the server goes on.
  if (!ours.Open(ourIndex)) return 1;
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  receiver.Take();
  std::atomic<int> stalled{0};
  std::vector<std::int64_t> tickUs;  // written by the clock's thread, read after Stop
  tickUs.reserve(400);
  std::chrono::steady_clock::time_point thawed;
  {
    TPreciseStepClock clock;
    clock.SetLead(ours.Lead());
    clock.Start(15, [&](TMessageTime at) {
      const int i = stalled.fetch_add(1, std::memory_order_relaxed);
      if (i >= 333) return;
      tickUs.push_back(std::chrono::duration_cast<std::chrono::microseconds>(at.time_since_epoch()).count());
      ours.SendShort(at, 0x99 + (i / 127) * 256U + (1 + i % 127) * 65536U);
    });
    std::this_thread::sleep_for(std::chrono::seconds(1));
    server.Freeze();
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    server.Thaw();
    thawed = std::chrono::steady_clock::now();
    while (stalled.load() < 333) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    clock.Stop();
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  std::vector<double> frames(333, -1);
  for (const auto& e : receiver.Take())
    if (e.Bytes.size() == 3 && e.Bytes[0] == 0x99) {
      const int i = Index(e.Bytes[1], e.Bytes[2]);
      if (i >= 0 && i < 333 && frames[i] < 0) frames[i] = e.Frame;
    }
  const std::int64_t thawUs = std::chrono::duration_cast<std::chrono::microseconds>(thawed.time_since_epoch()).count();
  std::vector<double> soon, later;
  for (std::size_t i = 1; i < tickUs.size() && i < frames.size(); ++i) {
    if (frames[i] < 0 || frames[i - 1] < 0 || tickUs[i - 1] < thawUs) continue;
    (tickUs[i] < thawUs + 1'000'000 ? soon : later).push_back(frames[i] - frames[i - 1]);
  }
  const TFigures first = SpacingErrors(
      [&] {
        std::vector<double> a = {0};
        for (double d : soon) a.push_back(a.back() + d);
        return a;
      }(),
      ideal);
  const TFigures rest = SpacingErrors(
      [&] {
        std::vector<double> a = {0};
        for (double d : later) a.push_back(a.back() + d);
        return a;
      }(),
      ideal);
  std::printf("\nafter a 200 ms stall: spacing error, frames   median       max\n");
  std::printf("first second after the server goes on   %9.1f %9.1f   (%zu steps)\n", first.Median, first.Max,
              soon.size());
  std::printf("from then on                            %9.1f %9.1f   (%zu steps)\n", rest.Median, rest.Max,
              later.size());
  return 0;
}
