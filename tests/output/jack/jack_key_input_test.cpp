// SPDX-License-Identifier: GPL-3.0-or-later
// Keys from a keyboard of the test's own, through Pulsimo:in on a real JACK
// server, heard on the chosen device as the program plays them: by the
// window, or in the cycle they come in.

#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <thread>

#include "core/default_drum_params.h"
#include "input/key_input.h"
#include "midi/gs_messages.h"
#include "output/jack/jack_output_service.h"
#include "sequencer/key_hits.h"
#include "sequencer/precise_step_clock.h"
#include "sequencer/transport.h"
#include "tests/fakes/fake_message_boxes.h"
#include "tests/fakes/null_transport_view.h"
#include "tests/output/jack/jack_test_support.h"

namespace pulsimo {
namespace {

using namespace std::chrono_literals;
using TMessages = std::vector<std::vector<std::uint8_t>>;

// Sends keys from a JACK client into the program's input and compares what the receiver hears with
// the burst the program should play. A key passes from the keyboard client through the JACK
// service into the key input; Serve waits for it there and hands it to the transport as an
// audition, which goes out through the same JACK service to the receiver. Tests therefore send,
// wait until the keyboard has sent, serve, and then collect. Bytes and BurstBytes turn packed
// words into wire bytes for the comparison.
std::vector<std::uint8_t> Bytes(TShortMessage word) {
  std::vector<std::uint8_t> b = {StatusOf(word), Data1Of(word), Data2Of(word)};
  b.resize(ShortMessageLength(word));
  return b;
}

TMessages BurstBytes(std::span<const TShortMessage> burst) {
  TMessages out;
  for (TShortMessage word : burst) out.push_back(Bytes(word));
  return out;
}

class JackKeyInputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(Server.Running()) << "jackd did not start";
    ASSERT_TRUE(Receiver.Running()) << "the receiver did not start";
    ASSERT_TRUE(Keyboard.Running());
    const int n = Jack.DeviceCount();
    int index = -1;
    for (int i = 0; i < n; ++i)
      if (Jack.DeviceName(i) == Receiver.PortName()) index = i;
    ASSERT_GE(index, 0);
    ASSERT_TRUE(Jack.Open(index).Opened);
    const std::vector<std::string> sources = Jack.InputSources();
    ASSERT_NE(std::find(sources.begin(), sources.end(), Keyboard.PortName()), sources.end());
    ASSERT_TRUE(Jack.ConnectInput(Keyboard.PortName()));
    // An unknown source is refused. The keyboard connected just before has to stay connected, as
    // every key in the tests comes through it.
    ASSERT_FALSE(Jack.ConnectInput("nobody:out"));
    // The connection is in the graph from the next cycle on.
    std::this_thread::sleep_for(50ms);
    // Throws away what has arrived so far, so that a test starts with its own messages.
    Receiver.Take();
  }

  // What the window does with the keys that came: each played at once.
  int Serve(std::chrono::milliseconds timeout) {
    pollfd p{Keys.WakeFd(), POLLIN, 0};
    if (poll(&p, 1, static_cast<int>(timeout.count())) != 1) return 0;
    int taken = 0;
    Keys.Take([&](const TKeyEvent& key) {
      ++taken;
      if (key.Heard) {
        ++Heard;
        return;
      }
      Transport.Audition(key.On ? KeyPressAudition(Pattern.Snapshot(), key.Note, key.Velocity).Audition
                                : KeyReleaseAudition(key.Note));
    });
    return taken;
  }

  // The events the receiver got until it has count or the time is up.
  std::vector<testing::TReceivedEvent> Received(std::size_t count) {
    std::vector<testing::TReceivedEvent> got;
    const auto end = std::chrono::steady_clock::now() + 2s;
    // Stops at the count or after two seconds. It takes whole batches and can return more than
    // asked for, so surplus messages show up in the caller's comparison.
    while (got.size() < count && std::chrono::steady_clock::now() < end) {
      for (auto& e : Receiver.Take()) got.push_back(std::move(e));
      std::this_thread::sleep_for(2ms);
    }
    return got;
  }

  testing::TJackServer Server;
  testing::TRecorder Receiver{"keys-recorder-" + std::to_string(::getpid())};
  testing::TKeySender Keyboard{"keyboard"};
  TKeyInput Keys;
  TJackOutputService Jack{{.Keys = &Keys}};
  TDrumPattern Pattern;
  TStepSequencer Sequencer{Pattern, Jack};
  TPreciseStepClock Clock;
  testing::TNullTransportView View;
  testing::TFakeBoxes Boxes;
  TThreadRole Sender{"sender"};
  TTransport Transport{Pattern, Sequencer, Sender, Clock, View, Boxes};
  TKeyHits Hits{Pattern};
  int Heard = 0;  // keys the window was told of as already heard
};

TEST_F(JackKeyInputTest, AKeyIsHeardAsItsTrackPlaysItOrWithItsDefaultsAndReleasedByTheKey) {
  ChooseInstrument(Pattern, 4, 7);  // 42 Closed Hi-Hat on track 5
  Pattern.SetTrackParam(4, Panpot, 3);
  Pattern.SetDrumKit(2);
  const TPatternSnapshot snapshot = Pattern.Snapshot();
  // Note 60 is on no track, so it should sound with its default parameters but with the kit and
  // volume of the pattern. Track 0 of the copy serves only to build that burst.
  TPatternSnapshot own = snapshot;
  own.Tracks[0].Note = 60;
  own.Tracks[0].Params = DefaultDrumParams(60);
  struct TCase {
    std::uint8_t Note, Velocity;
    TMessages Burst;
  } cases[] = {{42, 77, BurstBytes(HitBurst(snapshot, 77, 42, 4))}, {60, 120, BurstBytes(HitBurst(own, 120, 60, 0))}};

  for (const TCase& c : cases) {
    // The controller and the clock byte must not count as keys. The key arrives on another
    // channel, status 95 hex, and is still played on the drum channel.
    ASSERT_TRUE(Keyboard.Send({{0xB0, 1, 64}, {0xF8}, {0x95, c.Note, c.Velocity}}));  // noise around the key
    ASSERT_TRUE(Keyboard.WaitSent(1s));
    ASSERT_EQ(Serve(1s), 1) << "the key, and nothing else";
    const auto heard = Received(c.Burst.size());
    TMessages bytes;
    for (const auto& e : heard) bytes.push_back(e.Bytes);
    EXPECT_EQ(bytes, c.Burst) << "note " << int(c.Note);

    // A true note-off, status 85 hex, has to come out as the drum channel's own note-off message.
    ASSERT_TRUE(Keyboard.Send({{0x85, c.Note, 64}}));
    ASSERT_TRUE(Keyboard.WaitSent(1s));
    ASSERT_EQ(Serve(1s), 1);
    const auto released = Received(1);
    ASSERT_EQ(released.size(), 1u);
    EXPECT_EQ(released[0].Bytes, Bytes(NoteOffMessage(c.Note)));
  }
}

// A key sounded where it is received: its burst in the cycle it came in, at
// its own frame, each message as the window would have sent it; the window
// is told it was heard. Its release the same way.
TEST_F(JackKeyInputTest, AKeySoundsInItsOwnCycleAtItsOwnFrame) {
  ChooseInstrument(Pattern, 4, 7);  // 42 Closed Hi-Hat on track 5
  Pattern.SetTrackParam(4, Panpot, 3);
  Keys.SetPlayer(&Hits);
  Hits.SetActive(true);
  const TMessages burst = BurstBytes(HitBurst(Pattern.Snapshot(), 77, 42, 4));
  for (const std::uint32_t offset : {0u, 100u, 255u}) {
    ASSERT_TRUE(Keyboard.Send({{0xB0, 1, 64}, {0x95, 42, 77}}, offset));
    const std::optional<std::uint32_t> cycle = Keyboard.WaitSent(1s);
    ASSERT_TRUE(cycle);
    const auto heard = Received(burst.size());
    ASSERT_EQ(heard.size(), burst.size());
    TMessages bytes;
    for (const auto& e : heard) {
      bytes.push_back(e.Bytes);
      EXPECT_EQ(e.Frame, *cycle + offset) << "the key's own frame, in its own cycle";
    }
    EXPECT_EQ(bytes, burst);
    ASSERT_TRUE(Keyboard.Send({{0x85, 42, 64}}, offset));
    const std::optional<std::uint32_t> released = Keyboard.WaitSent(1s);
    ASSERT_TRUE(released);
    const auto off = Received(1);
    ASSERT_EQ(off.size(), 1u);
    EXPECT_EQ(off[0].Bytes, Bytes(NoteOffMessage(42)));
    EXPECT_EQ(off[0].Frame, *released + offset);
  }
  while (Serve(100ms) > 0) {
  }
  EXPECT_EQ(Heard, 6) << "the window told of each press and release as heard";
  std::this_thread::sleep_for(30ms);
  EXPECT_TRUE(Receiver.Take().empty()) << "nothing sounded twice";

  // Inactive (another device, a key that is to choose): the window plays it.
  Hits.SetActive(false);
  ASSERT_TRUE(Keyboard.Send({{0x95, 42, 77}}));
  ASSERT_TRUE(Keyboard.WaitSent(1s));
  ASSERT_EQ(Serve(1s), 1);
  EXPECT_EQ(Heard, 6);
  EXPECT_EQ(Received(burst.size()).size(), burst.size());
  Keys.SetPlayer(nullptr);
}

class JackKeyInputPlayingTest : public JackKeyInputTest, public ::testing::WithParamInterface<bool> {};

TEST_P(JackKeyInputPlayingTest, WhilePlayingAKeysBurstLandsWholeBetweenTicks) {
  const bool inCycle = GetParam();
  if (inCycle) {
    Keys.SetPlayer(&Hits);
    Hits.SetActive(true);
  }
  for (int t = 0; t < 4; ++t) {
    ChooseInstrument(Pattern, t, t);
    for (int s = 0; s < StepCount; ++s) Pattern.SetStep(t, s, true);
  }
  Pattern.SetTempo("999");
  const TModuleHitBurst burst = KeyPressAudition(Pattern.Snapshot(), 75, 99).Audition.Burst;  // 75 Claves: on no track
  Transport.Play();
  constexpr int KeyCount = 20;
  std::vector<std::uint32_t> keyFrames;
  for (int i = 0; i < KeyCount; ++i) {
    const std::uint32_t offset = static_cast<std::uint32_t>(37 * i % 256);
    ASSERT_TRUE(Keyboard.Send({{0x90, 75, 99}}, offset));
    const std::optional<std::uint32_t> cycle = Keyboard.WaitSent(1s);
    ASSERT_TRUE(cycle);
    keyFrames.push_back(*cycle + offset);
    ASSERT_EQ(Serve(1s), 1);
    std::this_thread::sleep_for(std::chrono::microseconds(3000 + 700 * (i % 7)));
  }
  std::this_thread::sleep_for(50ms);
  Transport.Stop();
  const auto heard = Received(100000);  // all there is
  TMessages bytes;
  for (const auto& e : heard) bytes.push_back(e.Bytes);
  const TMessages wanted = BurstBytes(burst.Messages());
  // Each key's note-on comes last in its burst, after the twenty others, none of a tick's between them.
  int found = 0;
  for (std::size_t i = 0; i < bytes.size(); ++i)
    if (bytes[i] == wanted.back()) {
      if (inCycle && static_cast<std::size_t>(found) < keyFrames.size() && Receiver.Xruns() == 0) {
        EXPECT_EQ(heard[i].Frame, keyFrames[static_cast<std::size_t>(found)]) << "key " << found << " at its frame";
      }
      ++found;
      ASSERT_GE(i + 1, wanted.size());
      EXPECT_TRUE(
          std::equal(wanted.begin(), wanted.end(), bytes.begin() + static_cast<std::ptrdiff_t>(i + 1 - wanted.size())))
          << "key " << found << " was cut by a tick";
    }
  EXPECT_GE(found, KeyCount);
  if (inCycle) EXPECT_EQ(Heard, KeyCount);
  Keys.SetPlayer(nullptr);
}

INSTANTIATE_TEST_SUITE_P(ByTheWindowAndInTheCycle, JackKeyInputPlayingTest, ::testing::Bool());

}  // namespace
}  // namespace pulsimo
