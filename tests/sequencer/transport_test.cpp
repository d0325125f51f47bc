// SPDX-License-Identifier: GPL-3.0-or-later
#include "sequencer/transport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <optional>
#include <string>
#include <vector>

#include "core/default_drum_params.h"
#include "core/whole_number.h"
#include "midi/gs_messages.h"
#include "output/recording_output.h"
#include "sequencer/step_interval.h"
#include "tests/fakes/fake_later_calls.h"
#include "tests/fakes/fake_message_boxes.h"
#include "tests/fakes/fake_step_clock.h"

namespace pulsimo {
namespace {

using testing::TFakeBoxes;
using testing::TFakeStepClock;

// Drives a transport with a recording output and fakes for the clock, the window's controls, the
// message boxes and later calls, so a test fires ticks by hand and no real time passes. Tempo text
// set on the pattern reaches the transport, which turns it into a step interval, writes the label
// and restarts a running clock; Play and Stop start and end that clock and switch the controls.
// The tests check what the clock was told, in order, beside the view and the sequencer's current
// step. The later fixture covers single hits sent on demand, whose note-off falls to the running
// clock or to a later call.
class TFakeView : public ITransportView {
 public:
  void SetDeviceChoiceEnabled(bool enabled) override { DeviceChoice = enabled; }
  void SetPlayEnabled(bool enabled) override { Play = enabled; }
  void SetStepIntervalText(const std::string& text) override {
    IntervalText = text;
    // Counted because writing the same text again would not show in IntervalText; tests compare
    // the count to prove that nothing was written.
    ++LabelWrites;
  }
  // Empty until the transport first sets them. An empty optional equals neither true nor false, so
  // a check against either value also proves that the call was made.
  std::optional<bool> DeviceChoice, Play;
  std::string IntervalText;
  int LabelWrites = 0;
};

// Test names from the tempo text: letters and digits kept, anything else "_".
template <class Case>
std::string TempoName(const ::testing::TestParamInfo<Case>& info) {
  // GoogleTest wants unique names of letters, digits and underscores. The index keeps them unique
  // and non-empty: the empty tempo still gets a name, and texts that differ in punctuation alone
  // cannot collide.
  std::string name = std::to_string(info.index) + "_";
  // The cast matters because std::isalnum is undefined for negative values, which a plain char can
  // hold.
  for (const char* c = info.param.Tempo; *c; ++c) name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
  return name;
}

// Members are built in the order declared and destroyed in reverse, so the transport comes last:
// it is built from the others and its destructor still finds the clock and the pattern alive.
// TearDown runs before that destructor, so a stop made on destruction is not part of its check.
class TransportTest : public ::testing::Test {
 protected:
  using Log = std::vector<std::string>;

  TDrumPattern pattern;
  TRecordingOutput sink;
  TStepSequencer sequencer{pattern, sink};
  TThreadRole sender{"sender"};
  testing::TLog clockLog;
  TFakeStepClock timer{clockLog};
  TFakeView view;
  TFakeBoxes boxes;
  TTransport transport{pattern, sequencer, sender, timer, view, boxes};

  // The transport never starts a second clock nor stops one that does not run.
  void TearDown() override { EXPECT_EQ(timer.StrayCalls, 0); }
};

TEST_F(TransportTest, StartsStoppedWithTheIntervalOfTheInitialTempo) {
  // The pattern starts at tempo 120, and four steps to the beat give 60000 / (120 × 4) = 125 ms.
  EXPECT_EQ(transport.StepInterval(), 125u);
  EXPECT_EQ(view.IntervalText, "125");
  EXPECT_FALSE(transport.Running());
  EXPECT_EQ(timer.Log, Log{});
  EXPECT_EQ(boxes.Errors, std::vector<std::string>{});
}

struct TIntervalCase {
  const char* Tempo;
  std::uint32_t Interval;
};

// GoogleTest finds this by argument-dependent lookup and prints the case readably when a test
// fails, so it must stay in the namespace of the type.
void PrintTo(const TIntervalCase& c, std::ostream* os) { *os << '"' << c.Tempo << "\" -> " << c.Interval; }

// Each tempo gets a fresh fixture, so every case starts from a stopped transport at 125 ms and
// cannot inherit state from the one before.
class TransportIntervalTest : public TransportTest, public ::testing::WithParamInterface<TIntervalCase> {};

TEST_P(TransportIntervalTest, TempoGivesTheIntervalAndItsText) {
  const TIntervalCase c = GetParam();
  pattern.SetTempo(c.Tempo);
  EXPECT_EQ(transport.StepInterval(), c.Interval);
  // The label shows the unsigned number: for "-5" the text is 4294964296, not -3000.
  EXPECT_EQ(view.IntervalText, std::to_string(c.Interval));
  EXPECT_EQ(boxes.Errors, std::vector<std::string>{});
  EXPECT_EQ(timer.Log, Log{}) << "a tempo change while stopped starts nothing";
}

// The values follow 60000 / (tempo × 4) cut towards zero: 7 gives 60000 / 28 = 2142.86, so 2142.
// For -5 the quotient -3000 becomes 2^32 - 3000 = 4294964296. 1073741825 × 4 wraps to 4, hence
// 15000 again, and 2147483647 × 4 wraps to -4, hence -15000 as unsigned.
INSTANTIATE_TEST_SUITE_P(
    Tempos, TransportIntervalTest,
    ::testing::Values(TIntervalCase{"1", 15000}, TIntervalCase{"7", 2142}, TIntervalCase{"15", 1000},
                      // The half is dropped, never taken up.
                      TIntervalCase{"16", 937}, TIntervalCase{"48", 312}, TIntervalCase{"80", 187},
                      TIntervalCase{"240", 62}, TIntervalCase{"100", 150}, TIntervalCase{"121", 123},
                      TIntervalCase{"128", 117}, TIntervalCase{"160", 93}, TIntervalCase{"999", 15},
                      // The whole-number rule: blanks, sign, hexadecimal.
                      TIntervalCase{"  +120", 125}, TIntervalCase{"$78", 125}, TIntervalCase{"0x78", 125},
                      // Above 15000 the quotient is below 1.
                      TIntervalCase{"15000", 1}, TIntervalCase{"15001", 0}, TIntervalCase{"20000", 0},
                      // A negative quotient wraps to unsigned; tempo × 4 wraps in 32 bits.
                      TIntervalCase{"-5", 4294964296u}, TIntervalCase{"-15000", 4294967295u},
                      TIntervalCase{"1073741825", 15000}, TIntervalCase{"2147483647", 4294952296u}),
    TempoName<TIntervalCase>);

TEST_F(TransportTest, PlayStartsAtStepOneOneIntervalOnAndDisablesTheDeviceAndPlay) {
  // Any step other than 1 will do: it makes the reset by Play visible.
  sequencer.CurrentStep = 9;
  transport.Play();
  EXPECT_EQ(sequencer.CurrentStep, 1);
  EXPECT_EQ(timer.Log, Log{"start 125"});
  EXPECT_TRUE(transport.Running());
  EXPECT_EQ(view.DeviceChoice, false);
  EXPECT_EQ(view.Play, false);

  timer.Fire();
  // CurrentStep is the step the next tick will play, so after step 1 has gone out it reads 2.
  EXPECT_EQ(sequencer.CurrentStep, 2) << "the clock's tick is the step tick";

  transport.Play();  // a stray Play while running
  EXPECT_EQ(timer.Log, Log{"start 125"});
  EXPECT_EQ(sequencer.CurrentStep, 2);
}

TEST_F(TransportTest, StopKeepsTheStepAndTheNextPlayBeginsAtOne) {
  transport.Play();
  timer.Fire(7);
  transport.Stop();
  EXPECT_FALSE(transport.Running());
  EXPECT_EQ(sequencer.CurrentStep, 8);
  EXPECT_EQ(view.DeviceChoice, true);
  EXPECT_EQ(view.Play, true);

  transport.Play();
  EXPECT_EQ(sequencer.CurrentStep, 1);
  // The parentheses are needed: braces do not shield commas from the preprocessor, which would
  // split the list into several macro arguments.
  EXPECT_EQ(timer.Log, (Log{"start 125", "stop", "start 125"}));
}

TEST_F(TransportTest, StopWithoutPlayAndStopTwiceOnlyEnableTheControls) {
  transport.Stop();
  EXPECT_EQ(timer.Log, Log{});
  EXPECT_EQ(view.DeviceChoice, true);
  EXPECT_EQ(view.Play, true);

  transport.Play();
  transport.Stop();
  // Emptied so that the checks below see what the second Stop sets, not what the first one left
  // behind.
  view.DeviceChoice = view.Play = std::nullopt;
  transport.Stop();
  EXPECT_EQ(timer.Log, (Log{"start 125", "stop"}));
  EXPECT_EQ(view.DeviceChoice, true);
  EXPECT_EQ(view.Play, true);
}

TEST_F(TransportTest, TempoChangeWhileRunningRestartsAndGoesOnFromTheNextStep) {
  transport.Play();
  timer.Fire(6);  // steps 1..6 played
  pattern.SetTempo("121");
  // 60000 / 484 is 123.97, cut to 123. The old clock must stop before the new one starts, or the
  // fake would count a stray call.
  EXPECT_EQ(timer.Log, (Log{"start 125", "stop", "start 123"}));
  EXPECT_EQ(view.IntervalText, "123");
  EXPECT_TRUE(transport.Running());
  // Unlike Play, a restart for a new tempo does not go back to step 1.
  EXPECT_EQ(sequencer.CurrentStep, 7);
  timer.Fire();
  EXPECT_EQ(sequencer.CurrentStep, 8);
  EXPECT_EQ(view.Play, false) << "the controls stay as Play left them";
  EXPECT_EQ(view.DeviceChoice, false);
}

TEST_F(TransportTest, TempoChangeWhileStoppedIsUsedByTheNextPlay) {
  transport.Play();
  transport.Stop();
  pattern.SetTempo("240");
  EXPECT_EQ(timer.Log, (Log{"start 125", "stop"})) << "no clock starts on a tempo change while stopped";
  transport.Play();
  EXPECT_EQ(timer.Log, (Log{"start 125", "stop", "start 62"}));
}

TEST_F(TransportTest, SettingTheSameTempoTextIsNoChange) {
  transport.Play();
  // Taken after Play, so the comparison below covers the two settings of "120" and nothing
  // earlier.
  const int writes = view.LabelWrites;
  pattern.SetTempo("120");
  pattern.Clear();  // sets "120" as well
  EXPECT_EQ(view.LabelWrites, writes);
  EXPECT_EQ(timer.Log, Log{"start 125"});

  pattern.SetTempo("60");
  pattern.Clear();  // now a change back to 120
  // Tempo 60 gives 250 ms and Clear brings back 125, with one stop and one start for each change.
  EXPECT_EQ(timer.Log, (Log{"start 125", "stop", "start 250", "stop", "start 125"}));
}

struct TFailureCase {
  const char* Tempo;
  std::string Error;
};

void PrintTo(const TFailureCase& c, std::ostream* os) { *os << '"' << c.Tempo << '"'; }

class TransportFailureTest : public TransportTest, public ::testing::WithParamInterface<TFailureCase> {};

// Begins from a running clock at 93 ms with three steps played, so that a lost interval, a restart
// or a moved step would each show against these values.
TEST_P(TransportFailureTest, IsReportedAndLeavesEverythingAsItWas) {
  pattern.SetTempo("160");
  transport.Play();
  timer.Fire(3);
  std::vector<TPatternField> seen;
  // Subscribed after the transport and after the first tempo change, so the one entry expected in
  // seen is the failing change, which still gets through to a later subscriber.
  pattern.Subscribe([&](const TPatternChange& change) { seen.push_back(change.What); });
  const int writes = view.LabelWrites;

  pattern.SetTempo(GetParam().Tempo);

  EXPECT_EQ(boxes.Errors, std::vector<std::string>{GetParam().Error});
  EXPECT_EQ(transport.StepInterval(), 93u);
  EXPECT_EQ(view.IntervalText, "93");
  EXPECT_EQ(view.LabelWrites, writes);
  EXPECT_EQ(timer.Log, Log{"start 93"});
  EXPECT_TRUE(transport.Running());
  EXPECT_EQ(sequencer.CurrentStep, 4);
  // The failure does not reach the one that set the tempo: the text is stored
  // and the controls are told of it.
  EXPECT_EQ(pattern.Tempo(), GetParam().Tempo);
  EXPECT_EQ(seen, std::vector<TPatternField>{TPatternField::Tempo});
}

// Two ways to fail: the text is no whole number within 32 bits, or tempo × 4 is zero. 2147483648
// is one above the largest signed value and fails as text, while -2147483648 still fits and fails
// at the division, its product being a multiple of 2^32.
INSTANTIATE_TEST_SUITE_P(Texts, TransportFailureTest,
                         ::testing::Values(TFailureCase{"abc", "'abc' is not a valid integer value"},
                                           TFailureCase{"", "'' is not a valid integer value"},
                                           TFailureCase{"12x", "'12x' is not a valid integer value"},
                                           TFailureCase{"2147483648", "'2147483648' is not a valid integer value"},
                                           TFailureCase{"0", "Floating point division by zero"},
                                           TFailureCase{"-0", "Floating point division by zero"},
                                           // tempo × 4 wraps to 0 in 32 bits
                                           TFailureCase{"1073741824", "Floating point division by zero"},
                                           TFailureCase{"-2147483648", "Floating point division by zero"}),
                         TempoName<TFailureCase>);

// The clock refuses an interval of 0 (tempo 20000) and one of 4294964296 (tempo -5). The transport
// then has no clock, yet the controls stay disabled as during play until Stop is called.
TEST_F(TransportTest, AnIntervalNoClockTakesIsShownAsRunningUntilStop) {
  for (const char* tempo : {"20000", "-5"}) {
    transport.Play();
    // Drops the start made by Play, so the sizes checked below count from the tempo change: one
    // stop and one refused start.
    timer.Log.clear();
    pattern.SetTempo(tempo);
    EXPECT_EQ(timer.Log, (Log{"stop", "start " + std::to_string(transport.StepInterval())})) << tempo;
    EXPECT_FALSE(transport.Running()) << tempo;
    EXPECT_FALSE(timer.Running) << tempo;
    EXPECT_EQ(view.Play, false) << tempo;
    EXPECT_EQ(view.DeviceChoice, false) << tempo;

    // Neither a Play request nor a tempo change starts a clock in this state.
    transport.Play();
    pattern.SetTempo("120");
    // The tempo is valid again here, but the refused start is not made up for; it takes Stop and
    // then Play. Setting "120" also puts the next pass back at 125 ms.
    EXPECT_EQ(timer.Log.size(), 2u) << tempo;

    transport.Stop();  // no clock to stop
    EXPECT_EQ(timer.Log.size(), 2u) << tempo;
    EXPECT_EQ(view.Play, true) << tempo;
    EXPECT_EQ(view.DeviceChoice, true) << tempo;
  }
  EXPECT_EQ(view.IntervalText, "125");
}

TEST_F(TransportTest, PlayWithAnIntervalNoClockTakes) {
  pattern.SetTempo("-5");
  EXPECT_EQ(view.IntervalText, "4294964296");
  transport.Play();
  EXPECT_EQ(timer.Log, Log{"start 4294964296"});
  EXPECT_FALSE(transport.Running());
  EXPECT_EQ(view.Play, false);
  transport.Stop();
  // The refused start left no clock running, so Stop adds no "stop" to the log.
  EXPECT_EQ(timer.Log, Log{"start 4294964296"});
}

TEST(TransportLifetime, DestroyingStopsTheClockAndLeavesThePattern) {
  TDrumPattern pattern;
  TRecordingOutput sink;
  TStepSequencer sequencer{pattern, sink};
  TThreadRole sender{"sender"};
  testing::TLog clockLog;
  TFakeStepClock timer{clockLog};
  TFakeView view;
  TFakeBoxes boxes;
  {
    // The inner scope ends the transport's life while the pattern, the clock and the view live on,
    // which the checks after it rely on.
    TTransport transport{pattern, sequencer, sender, timer, view, boxes};
    transport.Play();
  }
  EXPECT_EQ(timer.Log, (std::vector<std::string>{"start 125", "stop"}));
  pattern.SetTempo("90");  // must not call into the destroyed transport
  // A transport still subscribed would have written 166, which is 60000 / 360 cut.
  EXPECT_EQ(view.IntervalText, "125");
}

// The constructor reads the tempo itself, so the fault is reported before any call is made on the
// transport, and the label is left unwritten.
TEST(TransportConstruction, AnInitialTempoThatIsNoNumberIsReportedAndKeeps1000) {
  TDrumPattern pattern;
  pattern.SetTempo("zz");
  TRecordingOutput sink;
  TStepSequencer sequencer{pattern, sink};
  TThreadRole sender{"sender"};
  testing::TLog clockLog;
  TFakeStepClock timer{clockLog};
  TFakeView view;
  TFakeBoxes boxes;
  TTransport transport{pattern, sequencer, sender, timer, view, boxes};
  EXPECT_EQ(transport.StepInterval(), 1000u);
  EXPECT_EQ(view.LabelWrites, 0);
  EXPECT_EQ(boxes.Errors, std::vector<std::string>{NotAWholeNumberText("zz")});
}

// Hits on demand: the tick's burst of a track, its note-off a step later.
class AuditionTest : public ::testing::Test {
 protected:
  AuditionTest() {
    ChooseInstrument(pattern, 2, 7);  // 42 Closed Hi-Hat
    pattern.SetVelocity(2, "90");
    pattern.SetDrumKit(3);
  }
  // Builds the burst from the pattern's present snapshot with HitBurst, so the tests check that it
  // is sent whole and in order, not what it contains. The track must have both a velocity and a
  // note, since both are dereferenced unchecked.
  std::vector<TShortMessage> Expected(int track) const {
    const TPatternSnapshot s = pattern.Snapshot();
    const THitBurst burst = HitBurst(s, *s.Tracks[track].Velocity, *s.Tracks[track].Note, track);
    return {burst.begin(), burst.end()};
  }

  TDrumPattern pattern;
  TRecordingOutput sink;
  TStepSequencer sequencer{pattern, sink};
  TThreadRole sender{"sender"};
  testing::TLog clockLog;
  TFakeStepClock timer{clockLog};
  TFakeView view;
  TFakeBoxes boxes;
  testing::TFakeLaterCalls later;
  // Unlike the fixture above, this one passes the later calls, which take the note-off when no
  // clock runs.
  TTransport transport{pattern, sequencer, sender, timer, view, boxes, &later};
};

TEST_F(AuditionTest, StoppedTheBurstGoesAtOnceAndItsNoteOffOneStepLater) {
  pattern.SetMuted(2, true);  // a muted track is heard all the same
  ASSERT_TRUE(transport.Audition(2));
  EXPECT_EQ(sink.ShortWords(), Expected(2));
  ASSERT_EQ(later.Waiting.size(), 1u);
  EXPECT_EQ(later.Waiting[0].first, std::chrono::milliseconds(125));
  later.RunAll();
  // The burst of 21 messages and the note-off.
  ASSERT_EQ(sink.Messages.size(), 22u);
  EXPECT_EQ(sink.Messages.back().Word, NoteOffMessage(42));
  EXPECT_EQ(sink.Messages.back().At - sink.Messages.front().At, std::chrono::milliseconds(125));
  EXPECT_TRUE(clockLog.empty()) << "no clock is started for it";
}

// Track 2 keeps its instrument but loses its velocity; track 0 has no instrument. Either lack
// makes Audition return false, with no note-off left waiting.
TEST_F(AuditionTest, ATrackWithoutInstrumentOrVelocitySendsNothing) {
  pattern.SetVelocity(2, "");
  EXPECT_FALSE(transport.Audition(2));
  EXPECT_FALSE(transport.Audition(0));  // no instrument
  EXPECT_TRUE(sink.Messages.empty());
  EXPECT_TRUE(later.Waiting.empty());
}

TEST_F(AuditionTest, PlayingItGoesThroughTheClocksThreadBetweenTicks) {
  transport.Play();
  timer.Fire();
  // Drops what the first tick sent, so that the audition's messages stand alone.
  sink.Messages.clear();
  ASSERT_TRUE(transport.Audition(2));
  EXPECT_EQ(timer.Wakes, 1);
  EXPECT_EQ(sink.ShortWords(), Expected(2));
  EXPECT_TRUE(later.Waiting.empty()) << "the clock sends the note-off while it runs";
  // The clock holds the time of the pending note-off; Stop then hands it over to the later calls,
  // so the note is not left on.
  ASSERT_TRUE(timer.Due.has_value());
  // Stopped before it was due, the note-off still comes, from the window's thread.
  transport.Stop();
  ASSERT_EQ(later.Waiting.size(), 1u);
  later.RunAll();
  EXPECT_EQ(sink.ShortWords().back(), NoteOffMessage(42));
}

TEST_F(AuditionTest, PreviewedValuesAreHeardAndStoreNothing) {
  TDrumParams tried = pattern.Track(2).Params;
  tried[Panpot] = 10;
  pattern.Preview(2, tried);
  ASSERT_TRUE(transport.Audition(2));
  const std::vector<TShortMessage> words = sink.ShortWords();
  EXPECT_NE(std::find(words.begin(), words.end(), ShortMessage(ControlChangeCh10, DataEntryMsbControl, 10)),
            words.end());
  EXPECT_EQ(pattern.Track(2).Params[Panpot], DefaultDrumParams(42)[Panpot]);
  pattern.EndPreview();
  // The preview shows in snapshots, from which hits are built, and not in the stored track. Once
  // it ends, the two agree again.
  EXPECT_EQ(pattern.Snapshot().Tracks[2].Params, pattern.Track(2).Params);
}

}  // namespace
}  // namespace pulsimo
