// SPDX-License-Identifier: GPL-3.0-or-later
// The real step clock, with bounds loose enough for a busy two-core machine and
// ThreadSanitizer: lower bounds are exact (a tick never comes early), upper
// bounds allow tens of milliseconds of lateness.
#include "sequencer/precise_step_clock.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

#include "core/default_drum_params.h"
#include "midi/gs_messages.h"
#include "sequencer/transport.h"
#include "tests/fakes/fake_message_boxes.h"
#include "tests/fakes/null_transport_view.h"

namespace pulsimo {
namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr double SlackMs = 80;  // lateness a busy machine may add to one wake-up

double MsSince(Clock::time_point t0, Clock::time_point t) {
  return std::chrono::duration<double, std::milli>(t - t0).count();
}

// Tick times, kept by the clock's thread and read after Stop or under the lock.
struct TTickLog {
  // The time is taken under the lock, so a tick held up by a reader gets a later stamp, not an
  // earlier one, and the stamps stay in order.
  void Add() {
    std::lock_guard g(Lock);
    Times.push_back(Clock::now());
  }
  // Returns a copy, so the caller can index it while the clock's thread goes on appending.
  std::vector<Clock::time_point> Get() const {
    std::lock_guard g(Lock);
    return Times;
  }
  std::size_t Count() const { return Get().size(); }
  // Polls every millisecond. The count is tested before the limit, so n ticks already there give
  // true at once. More than n may have come by the return, so callers read only the first n.
  bool WaitFor(std::size_t n, std::chrono::milliseconds limit) const {
    const auto end = Clock::now() + limit;
    while (Count() < n) {
      if (Clock::now() > end) return false;
      std::this_thread::sleep_for(1ms);
    }
    return true;
  }

  mutable std::mutex Lock;
  std::vector<Clock::time_point> Times;
};

TEST(PreciseStepClock, TicksComeOnTheGridFromOneIntervalAfterStart) {
  TPreciseStepClock timer;
  TTickLog log;
  // Taken before Start, so the clock's own start cannot lie before it and the exact lower bounds
  // hold.
  const auto t0 = Clock::now();
  ASSERT_TRUE(timer.Start(40, [&](TMessageTime) { log.Add(); }));
  ASSERT_TRUE(log.WaitFor(5, 2s));
  // The callback refers to log, which is declared after timer and so destroyed first: the clock
  // has to be stopped before the test returns.
  timer.Stop();
  const std::vector<Clock::time_point> times = log.Get();
  for (std::size_t k = 0; k < 5; ++k) {
    // Each tick is measured from t0, not from the one before, so lateness that adds up would show.
    // The fifth, k = 4, must fall between 200 and 280 ms.
    const double ms = MsSince(t0, times[k]);
    EXPECT_GE(ms, 40.0 * (k + 1)) << "tick " << k + 1 << " came early";
    EXPECT_LT(ms, 40.0 * (k + 1) + SlackMs) << "tick " << k + 1;
  }
}

// A tempo's sixteenths are no whole milliseconds: each tick is given its
// exact grid point, worked out from its step number.
TEST(PreciseStepClock, EachTickIsGivenItsExactPointOfTheGrid) {
  TPreciseStepClock timer;
  const TStepGrid grid = TStepGrid::Sixteenths(999);  // 15.015015... ms
  std::mutex lock;
  std::vector<TMessageTime> points;
  ASSERT_TRUE(timer.Start(
      grid,
      [&](TMessageTime at) {
        std::lock_guard g(lock);
        points.push_back(at);
      },
      nullptr));
  std::this_thread::sleep_for(400ms);
  timer.Stop();
  std::lock_guard g(lock);
  ASSERT_GE(points.size(), 10u);
  const TMessageTime start = points[0] - grid.At(1);
  for (const TMessageTime at : points) {
    const std::int64_t k = grid.StepsIn(at - start + grid.At(1) / 2);
    EXPECT_EQ(at - start, grid.At(k)) << "step " << k;
  }
}

// With a lead each tick runs that much before its grid point, and is given
// the grid point; so does a following clock's. Wake-ups come late, never
// early: each tick lies between lead early and its point plus the slack.
TEST(PreciseStepClock, WithALeadEachTickComesThatMuchBeforeItsPoint) {
  constexpr auto Lead = 30ms;
  const auto check = [&](const std::vector<std::pair<Clock::time_point, TMessageTime>>& ticks) {
    ASSERT_GE(ticks.size(), 5u);
    int beforeThePoint = 0;
    for (const auto& [when, at] : ticks) {
      EXPECT_GE(when, at - Lead) << "more than the lead early";
      EXPECT_LT(MsSince(at - Lead, when), SlackMs);
      if (when < at) ++beforeThePoint;
    }
    EXPECT_GE(beforeThePoint, static_cast<int>(ticks.size()) / 2) << "most ticks come before their points";
  };
  std::mutex lock;
  std::vector<std::pair<Clock::time_point, TMessageTime>> ticks;
  TPreciseStepClock timer;
  timer.SetLead(Lead);
  const TStepGrid grid = TStepGrid::Sixteenths(999);
  const auto t0 = Clock::now();
  ASSERT_TRUE(timer.Start(
      grid,
      [&](TMessageTime at) {
        std::lock_guard g(lock);
        ticks.emplace_back(Clock::now(), at);
      },
      nullptr));
  std::this_thread::sleep_for(200ms);
  timer.Stop();
  {
    std::lock_guard g(lock);
    ASSERT_FALSE(ticks.empty());
    EXPECT_GE(ticks.front().second, t0 + grid.At(1)) << "the first point is still a step after the start";
    check(ticks);
    ticks.clear();
  }

  const auto origin = Clock::now() + 50ms;
  ASSERT_TRUE(timer.Follow(
      [&](Clock::time_point after) -> std::optional<TScheduledStep> {
        const std::int64_t k = after < origin ? 0 : (after - origin) / 20ms + 1;
        return TScheduledStep{origin + k * 20ms, static_cast<int>(k % 16), 20ms};
      },
      [&](const TScheduledStep& step) {
        std::lock_guard g(lock);
        ticks.emplace_back(Clock::now(), step.At);
      },
      nullptr));
  std::this_thread::sleep_for(200ms);
  timer.Stop();
  std::lock_guard g(lock);
  check(ticks);
}

TEST(PreciseStepClock, RefusesZeroAndIntervalsNoStepTakes) {
  TPreciseStepClock timer;
  std::atomic<int> ticks{0};
  EXPECT_FALSE(timer.Start(0, [&](TMessageTime) { ++ticks; }));
  // This is the interval tempo -5 gives: 15000 / -5 = -3000, which wraps to 4294967296 - 3000 in
  // 32 bits.
  EXPECT_FALSE(timer.Start(4294964296u, [&](TMessageTime) { ++ticks; }));
  std::this_thread::sleep_for(30ms);
  EXPECT_EQ(ticks, 0);
  timer.Stop();  // nothing to stop
}

TEST(PreciseStepClock, StopWakesALongWaitAtOnce) {
  TPreciseStepClock timer;
  std::atomic<int> ticks{0};
  ASSERT_TRUE(timer.Start(15000, [&](TMessageTime) { ++ticks; }));
  std::this_thread::sleep_for(20ms);
  const auto t0 = Clock::now();
  timer.Stop();
  // Nearly all of the 15 s interval is still ahead here, so a Stop that slept it out would miss
  // this bound by far.
  EXPECT_LT(MsSince(t0, Clock::now()), 50.0);
  EXPECT_EQ(ticks, 0);
}

TEST(PreciseStepClock, StopWaitsForATickInProgressAndNoneComesAfter) {
  TPreciseStepClock timer;
  std::atomic<bool> entered{false}, finished{false};
  std::atomic<int> ticks{0};
  ASSERT_TRUE(timer.Start(10, [&](TMessageTime) {
    // Only the first tick takes part in the handshake. A later one just counts, so that the last
    // check finds it.
    if (++ticks > 1) return;
    entered = true;
    std::this_thread::sleep_for(100ms);
    finished = true;
  }));
  while (!entered) std::this_thread::sleep_for(1ms);
  // The first tick has set entered and sleeps for 100 ms, so Stop is called in the middle of it.
  timer.Stop();
  EXPECT_TRUE(finished) << "Stop returned while the tick ran";
  const int after = ticks;
  std::this_thread::sleep_for(50ms);
  EXPECT_EQ(ticks, after);
  // The first tick lasts over several 10 ms grid points. None of them may be made up for once it
  // ends.
  EXPECT_EQ(after, 1);
}

TEST(PreciseStepClock, ALateTickIsNotFollowedByABurst) {
  TPreciseStepClock timer;
  TTickLog log;
  const auto t0 = Clock::now();
  ASSERT_TRUE(timer.Start(20, [&](TMessageTime) {
    log.Add();
    // Add has released the lock by now, which Count takes again; the mutex is not recursive. The
    // count is 1 in the first tick only, so just that one is slow.
    if (log.Count() == 1) std::this_thread::sleep_for(75ms);  // past the points at 40, 60, 80
  }));
  ASSERT_TRUE(log.WaitFor(3, 2s));
  timer.Stop();
  const std::vector<Clock::time_point> times = log.Get();
  // The first tick comes at 20 ms or later and ends at 95 or later, so the next free grid point is
  // 100. A clock that caught up on missed points would tick at about 95. Only lower bounds are
  // checked, as a busy machine may push the ticks further back.
  EXPECT_GE(MsSince(t0, times[1]), 100.0) << "the next tick is the next grid point after the late one";
  EXPECT_GE(MsSince(t0, times[2]), 120.0);
}

TEST(PreciseStepClock, StopFromInsideATickEndsTheClock) {
  TPreciseStepClock timer;
  std::atomic<int> ticks{0};
  ASSERT_TRUE(timer.Start(10, [&](TMessageTime) {
    ++ticks;
    // Called from within the tick, Stop cannot wait for that tick to end as it does from another
    // thread: it would wait for itself.
    timer.Stop();
  }));
  std::this_thread::sleep_for(100ms);
  EXPECT_EQ(ticks, 1);
  // The clock can start again afterwards.
  std::atomic<int> again{0};
  ASSERT_TRUE(timer.Start(10, [&](TMessageTime) { ++again; }));
  while (again < 2) std::this_thread::sleep_for(1ms);
  timer.Stop();
}

// A sink that notes which step each hit belongs to and when it was sent.
class TStepSink : public IMidiOutput {
 public:
  // Sink and sequencer each need the other, so the pointer may start null and is set before Play,
  // ahead of the first Send.
  explicit TStepSink(const TStepSequencer* sequencer) : Sequencer(sequencer) {}
  void Send(TMessageTime, std::span<const std::uint8_t> bytes) override {
    const TShortMessage word = ShortWordOf(bytes);
    // A hit is a burst of 21 words and a note-off is a note-on with velocity 0, so this keeps
    // exactly one entry per hit.
    if (StatusOf(word) != NoteOnCh10 || Data2Of(word) == 0) return;
    std::lock_guard g(Lock);
    // The step is read while the tick is still sending, before the sequencer moves on, so it is
    // the step being played.
    Hits.push_back({Sequencer->CurrentStep.load(), Clock::now()});
  }
  struct THit {
    int Step;
    Clock::time_point Time;
  };
  const TStepSequencer* Sequencer;
  std::mutex Lock;
  std::vector<THit> Hits;
};

// A following clock plays what the schedule gives, each step at its moment,
// and follows the schedule moving (a relocation) while it waits; a step whose
// moment passed long ago is left out, not played in a burst.
TEST(PreciseStepClock, AFollowingClockPlaysTheScheduleAndFollowsItsMoves) {
  struct TPlayed {
    Clock::time_point When, At;
    int Step;
  };
  std::mutex lock;
  std::vector<TPlayed> played;
  std::atomic<std::int64_t> originNs{0};  // the schedule's step 0, moved by the test
  const auto origin = [&] { return Clock::time_point(std::chrono::nanoseconds(originNs.load())); };
  originNs = (Clock::now() + 20ms).time_since_epoch().count();
  const auto interval = std::chrono::milliseconds(10);
  TStepSchedule schedule = [&](Clock::time_point after) -> std::optional<TScheduledStep> {
    const auto o = origin();
    const std::int64_t k = after < o ? 0 : (after - o) / interval + 1;
    return TScheduledStep{o + k * interval, static_cast<int>(k % 16), interval};
  };
  std::atomic<bool> stall{false};
  TPreciseStepClock timer;
  ASSERT_TRUE(timer.Follow(
      schedule,
      [&](const TScheduledStep& step) {
        {
          std::lock_guard g(lock);
          played.push_back({Clock::now(), step.At, step.Step});
        }
        if (stall.exchange(false)) std::this_thread::sleep_for(55ms);
      },
      nullptr));
  std::this_thread::sleep_for(75ms);
  // The steps start over from step 1 in 30 ms: what was to come goes.
  originNs = (Clock::now() + 30ms).time_since_epoch().count();
  const auto moved = origin();
  std::this_thread::sleep_for(80ms);
  // A tick held for five steps: the steps it held up are left out.
  stall = true;
  std::this_thread::sleep_for(120ms);
  timer.Stop();

  std::lock_guard g(lock);
  ASSERT_GE(played.size(), 6u);
  bool skipped = false;
  for (std::size_t i = 0; i < played.size(); ++i) {
    EXPECT_GE(played[i].When, played[i].At) << i << ": never early";
    EXPECT_LT(MsSince(played[i].At, played[i].When), SlackMs) << i;
    if (i == 0) continue;
    EXPECT_GT(played[i].At, played[i - 1].At) << i << ": each step once, in order";
    EXPECT_GT(MsSince(played[i - 1].When, played[i].When), 1.0) << i << ": no burst";
    if (played[i].At - played[i - 1].At >= 40ms) skipped = true;
  }
  EXPECT_TRUE(skipped) << "the steps the held tick covered are left out";
  EXPECT_EQ(played.front().Step, 0);
  const auto restart = std::find_if(played.begin(), played.end(), [&](const TPlayed& p) { return p.At == moved; });
  ASSERT_NE(restart, played.end()) << "the moved schedule's first step";
  EXPECT_EQ(restart->Step, 0);
}

TEST(TransportOnTheRealClock, ATempoChangeWhilePlayingGoesOnFromTheNextStep) {
  TDrumPattern pattern;
  ChooseInstrument(pattern, 0, 1);
  for (int s = 0; s < StepCount; ++s) pattern.SetStep(0, s, true);
  pattern.SetTempo("600");  // 25 ms
  TStepSink sink(nullptr);
  TStepSequencer sequencer(pattern, sink);
  sink.Sequencer = &sequencer;
  TPreciseStepClock timer;
  testing::TNullTransportView view;
  testing::TFakeBoxes boxes;
  TThreadRole sender{"sender"};
  TTransport transport(pattern, sequencer, sender, timer, view, boxes);

  transport.Play();
  while (sequencer.CurrentStep.load() < 5) std::this_thread::sleep_for(1ms);
  const auto changed = Clock::now();
  pattern.SetTempo("250");  // 60 ms
  std::size_t before;
  {
    std::lock_guard g(sink.Lock);
    before = sink.Hits.size();
  }
  while (sequencer.CurrentStep.load() < 9 && sequencer.CurrentStep.load() != 1) std::this_thread::sleep_for(1ms);
  transport.Stop();

  ASSERT_GT(sink.Hits.size(), before);
  for (std::size_t i = 0; i < sink.Hits.size(); ++i) EXPECT_EQ(sink.Hits[i].Step, static_cast<int>(i) + 1);
  EXPECT_GE(MsSince(changed, sink.Hits[before].Time), 60.0) << "one new interval after the change";
  EXPECT_TRUE(boxes.Messages.empty() && boxes.Errors.empty()) << "no box is shown";
}

// Every word sent, in order, from whichever thread sent it.
class TWordSink : public IMidiOutput {
 public:
  void Send(TMessageTime, std::span<const std::uint8_t> bytes) override {
    std::lock_guard g(Lock);
    Words.push_back(ShortWordOf(bytes));
  }
  std::vector<TShortMessage> Get() {
    std::lock_guard g(Lock);
    return Words;
  }
  std::mutex Lock;
  std::vector<TShortMessage> Words;
};

TEST(TransportOnTheRealClock, AnAuditionWhilePlayingGoesWholeBetweenTicks) {
  TDrumPattern pattern;
  for (int t = 0; t < TrackCount - 1; ++t) {
    ChooseInstrument(pattern, t, t);
    for (int s = 0; s < StepCount; ++s) pattern.SetStep(t, s, true);
  }
  ChooseInstrument(pattern, 7, 20);  // on no step: only the auditions play it
  pattern.SetTempo("999");           // 15 ms steps, each a burst of 147 words
  TWordSink sink;
  TStepSequencer sequencer(pattern, sink);
  TPreciseStepClock timer;
  testing::TNullTransportView view;
  testing::TFakeBoxes boxes;
  TThreadRole sender{"sender"};
  TTransport transport(pattern, sequencer, sender, timer, view, boxes);
  const TPatternSnapshot snapshot = pattern.Snapshot();
  const THitBurst burst = HitBurst(snapshot, *snapshot.Tracks[7].Velocity, *snapshot.Tracks[7].Note, 7);

  transport.Play();
  constexpr int Auditions = 40;
  for (int i = 0; i < Auditions; ++i) {
    ASSERT_TRUE(transport.Audition(7));
    std::this_thread::sleep_for(std::chrono::microseconds(1700 + 300 * i % 2900));
  }
  std::this_thread::sleep_for(30ms);  // the last note-off
  transport.Stop();

  const std::vector<TShortMessage> words = sink.Get();
  int heard = 0, released = 0;
  for (std::size_t i = 0; i < words.size(); ++i) {
    if (words[i] == burst.back()) {
      ++heard;
      ASSERT_GE(i + 1, burst.size());
      EXPECT_TRUE(
          std::equal(burst.begin(), burst.end(), words.begin() + static_cast<std::ptrdiff_t>(i + 1 - burst.size())))
          << "audition " << heard << " was cut by a tick";
    }
    if (words[i] == NoteOffMessage(*snapshot.Tracks[7].Note)) ++released;
  }
  EXPECT_EQ(heard, Auditions);
  EXPECT_GE(released, 1);
}

}  // namespace
}  // namespace pulsimo
