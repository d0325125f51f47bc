// SPDX-License-Identifier: GPL-3.0-or-later
// The step clock against a naive timer (a loop of relative sleeps), side by
// side at 15 ms: the lateness of every tick against its ideal time start + k ×
// interval, and the drift accumulated by the last tick. Once on an idle
// machine, once while a load this program starts and stops keeps every core
// busy. Prints figures and ratios; asserts nothing.
//
//   step_clock_bench [--ticks N]   (default 2000, at least 30 s per phase)
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "sequencer/precise_step_clock.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr std::uint32_t IntervalMs = 15;
constexpr std::chrono::milliseconds Interval{IntervalMs};

struct TFigures {
  double MinUs, MedianUs, P99Us, MaxUs, DriftUs, DriftPercent;
};

// Lateness of tick k (1-based) against start + k × interval.
TFigures Measure(Clock::time_point start, const std::vector<Clock::time_point>& ticks) {
  std::vector<double> late;
  late.reserve(ticks.size());
  for (std::size_t k = 0; k < ticks.size(); ++k)
    late.push_back(std::chrono::duration<double, std::micro>(ticks[k] - (start + (k + 1) * Interval)).count());
  const double drift = late.back();
  std::sort(late.begin(), late.end());
  const auto at = [&](double q) { return late[std::min(late.size() - 1, static_cast<std::size_t>(q * late.size()))]; };
  const double ideal = std::chrono::duration<double, std::micro>(ticks.size() * Interval).count();
  return {late.front(), at(0.5), at(0.99), late.back(), drift, 100.0 * drift / ideal};
}

// Every core busy with arithmetic until stopped, and never past its own limit.
class TLoad {
 public:
  explicit TLoad(std::chrono::seconds limit) {
    const unsigned n = std::max(1u, std::thread::hardware_concurrency());
    const Clock::time_point end = Clock::now() + limit;
    for (unsigned i = 0; i < n; ++i)
      Threads.emplace_back([this, end] {
        volatile double x = 1.0;
        while (!Done.load(std::memory_order_relaxed) && Clock::now() < end)
          for (int j = 0; j < 10000; ++j) x = std::sqrt(x + j);
      });
  }
  ~TLoad() {
    Done = true;
    for (auto& t : Threads) t.join();
  }
  std::size_t Count() const { return Threads.size(); }

 private:
  std::atomic<bool> Done{false};
  std::vector<std::thread> Threads;
};

struct TPhase {
  TFigures Precise, Naive;
  bool RealTime;
};

TPhase RunPhase(int ticks) {
  std::vector<Clock::time_point> precise(ticks), naive(ticks);
  std::atomic<int> preciseCount{0};

  pulsimo::TPreciseStepClock timer;
  Clock::time_point naiveStart;
  std::thread naiveThread([&] {
    naiveStart = Clock::now();
    for (int k = 0; k < ticks; ++k) {
      std::this_thread::sleep_for(Interval);
      naive[k] = Clock::now();
    }
  });
  const Clock::time_point preciseStart = Clock::now();
  timer.Start(IntervalMs, [&](pulsimo::TMessageTime) {
    const int k = preciseCount.load(std::memory_order_relaxed);
    if (k < ticks) {
      precise[k] = Clock::now();
      preciseCount.store(k + 1, std::memory_order_release);
    }
  });
  while (preciseCount.load(std::memory_order_acquire) < ticks) std::this_thread::sleep_for(Interval);
  const bool realTime = timer.RealTime();
  timer.Stop();
  naiveThread.join();
  return {Measure(preciseStart, precise), Measure(naiveStart, naive), realTime};
}

void PrintRow(const char* name, const TFigures& f) {
  std::printf("  %-22s %9.1f %9.1f %9.1f %9.1f %11.1f %9.4f\n", name, f.MinUs, f.MedianUs, f.P99Us, f.MaxUs, f.DriftUs,
              f.DriftPercent);
}

double Ratio(double naive, double precise) { return precise > 0 ? naive / precise : INFINITY; }

void Print(const char* title, const TPhase& p) {
  std::printf("%s (precise clock thread: %s)\n", title,
              p.RealTime ? "SCHED_FIFO" : "SCHED_FIFO refused, normal scheduler with 1 ns timer slack");
  std::printf("  %-22s %9s %9s %9s %9s %11s %9s\n", "", "min us", "median us", "p99 us", "max us", "drift us",
              "drift %");
  PrintRow("precise step clock", p.Precise);
  PrintRow("naive sleep loop", p.Naive);
  std::printf("  %-22s %9s %9.1f %9.1f %9.1f %11.1f\n", "naive / precise", "",
              Ratio(p.Naive.MedianUs, p.Precise.MedianUs), Ratio(p.Naive.P99Us, p.Precise.P99Us),
              Ratio(p.Naive.MaxUs, p.Precise.MaxUs), Ratio(std::fabs(p.Naive.DriftUs), std::fabs(p.Precise.DriftUs)));
}

}  // namespace

int main(int argc, char** argv) {
  int ticks = 2000;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--ticks") == 0 && i + 1 < argc) {
      ticks = std::atoi(argv[++i]);
    } else {
      std::fprintf(stderr, "usage: %s [--ticks N]\n", argv[0]);
      return 2;
    }
  }
  if (ticks < 1) ticks = 1;
  std::printf("step clock and naive relative-sleep loop side by side: %u ms, %d ticks each\n\n", IntervalMs, ticks);

  const TPhase idle = RunPhase(ticks);
  Print("idle", idle);

  TPhase loaded;
  std::size_t busy;
  {
    // Bounded: the phase takes ticks × 15 ms; the load ends by itself a little after.
    TLoad load(std::chrono::seconds(ticks * IntervalMs / 1000 + 30));
    busy = load.Count();
    loaded = RunPhase(ticks);
  }
  std::printf("\n");
  Print(("loaded, " + std::to_string(busy) + " busy threads").c_str(), loaded);
  return 0;
}
