// SPDX-License-Identifier: GPL-3.0-or-later
// The JACK back end against a real server and a receiver of the test's own.

#include "output/jack/jack_output_service.h"

#include <gtest/gtest.h>
#include <jack/jack.h>

#include <unistd.h>
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

#include "core/drum_pattern.h"
#include "device_choice/device_choice.h"
#include "input/key_input.h"
#include "midi/gs_messages.h"
#include "midi/reset_messages.h"
#include "output/combined_output_service.h"
#include "output/output_port.h"
#include "output/recording_output.h"
#include "output/synth/synth_output_service.h"
#include "tests/fakes/fake_device_views.h"
#include "tests/fakes/fake_message_boxes.h"
#include "tests/fakes/fake_output_service.h"
#include "tests/fakes/fake_waits.h"
#include "tests/files/scratch_dir.h"
#include "tests/output/jack/jack_test_support.h"

namespace pulsimo {
namespace {

using testing::TReceivedEvent;
using Clock = std::chrono::steady_clock;

std::vector<std::uint8_t> Bytes(TShortMessage word) {
  std::vector<std::uint8_t> b = {StatusOf(word), Data1Of(word), Data2Of(word)};
  b.resize(ShortMessageLength(word));
  return b;
}

std::vector<std::vector<std::uint8_t>> Contents(const std::vector<TReceivedEvent>& events) {
  std::vector<std::vector<std::uint8_t>> out;
  for (const auto& e : events) out.push_back(e.Bytes);
  return out;
}

class RealWaits : public IWaits {
 public:
  void Sleep(int ms) override { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }
};

int IndexOf(TJackOutputService& service, const std::string& name) {
  const int n = service.DeviceCount();
  for (int i = 0; i < n; ++i)
    if (service.DeviceName(i) == name) return i;
  return -1;
}

// Whether every element of got appears in wanted, in the same order.
bool InOrderWithin(const std::vector<std::vector<std::uint8_t>>& got,
                   const std::vector<std::vector<std::uint8_t>>& wanted) {
  std::size_t w = 0;
  for (const auto& g : got) {
    while (w < wanted.size() && wanted[w] != g) ++w;
    if (w == wanted.size()) return false;
    ++w;
  }
  return true;
}

class JackOutputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(Server.Running()) << "jackd did not start";
    ASSERT_TRUE(Receiver.Running()) << "the receiver did not start";
  }

  // An overloaded machine makes the server overrun cycles, and the receiver
  // may miss what it was sent in one; it also makes JACK's clock jitter. So
  // attempt() runs up to three times, until check() finds it good. check()
  // learns whether the receiver saw no overrun (clean) and whether this is the
  // last attempt, when it is to judge with the bounds that hold under load.
  void UntilGood(const std::function<void()>& attempt,
                 const std::function<bool(const std::vector<TReceivedEvent>&, bool clean, bool last)>& check) {
    for (int i = 1; i <= 3; ++i) {
      Receiver.Take();
      const unsigned before = Receiver.Xruns();
      attempt();
      const auto received = Receiver.Take();
      const bool clean = Receiver.Xruns() == before;
      if (check(received, clean, i == 3) || HasFailure()) return;
      std::printf("attempt %d %s; trying again\n", i, clean ? "was not good enough" : "saw the server overrun a cycle");
    }
  }

  testing::TJackServer Server;
  testing::TRecorder Receiver{"recorder-" + std::to_string(::getpid())};
};

TEST_F(JackOutputTest, ListsTheReceiverAndDeliversResetBurstAndAllSoundOffInOrder) {
  TDrumPattern pattern;
  const TPatternSnapshot snapshot = pattern.Snapshot();
  TRecordingOutput burst;
  for (TShortMessage word : HitBurst(snapshot, 100, 36, 0)) burst.SendShort(TMessageClock::now(), word);
  ASSERT_EQ(burst.Messages.size(), 21u);

  std::vector<std::vector<std::uint8_t>> expected = {{GsReset.begin(), GsReset.end()}};
  for (const auto& m : burst.Messages) expected.push_back(m.Bytes);
  expected.push_back(Bytes(AllSoundOff));
  for (TShortMessage word : ResetMessages) expected.push_back(Bytes(word));
  expected.push_back({GsReset.begin(), GsReset.end()});
  expected.push_back(Bytes(AllSoundOff));

  // Removed however the test ends.
  const testing_files::TScratchDir folder;
  std::uint64_t dropped = 0;
  UntilGood(
      [&] {
        TJackOutputService service;
        const int index = IndexOf(service, Receiver.PortName());
        ASSERT_GE(index, 0) << "the receiver is not listed";
        EXPECT_FALSE(service.OutputPortName().empty());

        // Through the port, as the program uses it: the saved choice names the receiver.
        std::ofstream(folder / "pulsimo.ini") << "[dev]\nnum=" << index << "\ngakki=" << Receiver.PortName() << "\n";
        testing::TLog log;
        testing::TFakeDeviceList list;
        testing::TFakeStatus status(log);
        testing::TFakeBoxes boxes(log);
        RealWaits waits;
        TMidiPort port(service);
        TProgramSettings settings(folder / "pulsimo.ini");
        settings.Load();
        TDeviceChoice choice(port, list, status, boxes, waits, settings);
        choice.OpenOutput();
        ASSERT_TRUE(port.HoldsDevice());
        EXPECT_EQ(list.Selected, index);
        for (TShortMessage word : HitBurst(snapshot, 100, 36, 0)) port.SendShort(TMessageClock::now(), word);
        // A switch to the same receiver resets it.
        choice.SwitchDevice();
        // Close waits for delivery: everything is there when it returns.
        choice.CloseOutput();
        dropped = service.DroppedCount();
      },
      [&](const std::vector<TReceivedEvent>& received, bool clean, bool) {
        // What arrived is always whole and in order; without an overrun, all arrived.
        if (clean) {
          EXPECT_EQ(Contents(received), expected);
        } else {
          EXPECT_TRUE(InOrderWithin(Contents(received), expected));
        }
        EXPECT_EQ(dropped, 0u);
        return clean;
      });
}

TEST_F(JackOutputTest, ThePortTellsTheGraphTheDelayItsMessagesAreGiven) {
  TJackOutputService service;
  ASSERT_GE(service.DeviceCount(), 1);
  jack_status_t status{};
  jack_client_t* probe = jack_client_open("latency-probe", JackNoStartServer, &status);
  ASSERT_NE(probe, nullptr);
  jack_port_t* port = jack_port_by_name(probe, service.OutputPortName().c_str());
  ASSERT_NE(port, nullptr);
  jack_latency_range_t range{};
  for (int i = 0; i < 100 && range.max == 0; ++i) {
    jack_port_get_latency_range(port, JackPlaybackLatency, &range);
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  const jack_nframes_t expected = 2 * jack_get_buffer_size(probe);
  EXPECT_EQ(range.min, expected);
  EXPECT_EQ(range.max, expected);

  // The device's messages come ahead: nothing is added, and the graph hears so.
  ASSERT_TRUE(service.Open(IndexOf(service, Receiver.PortName())));
  for (int i = 0; i < 100 && range.max != 0; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    jack_port_get_latency_range(port, JackPlaybackLatency, &range);
  }
  EXPECT_EQ(range.min, 0u);
  EXPECT_EQ(range.max, 0u);
  service.Close();
  for (int i = 0; i < 100 && range.max == 0; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    jack_port_get_latency_range(port, JackPlaybackLatency, &range);
  }
  EXPECT_EQ(range.max, expected);
  jack_client_close(probe);
}

// A session manager's switch gives the client another name: its ports go
// with it, connected as they were, and the device still hears what is sent.
TEST_F(JackOutputTest, ANewClientNameKeepsTheDeviceAndTheConnections) {
  TKeyInput keys;
  TJackOutputService service({"nFIRST", 1 << 16, &keys});
  const int index = IndexOf(service, Receiver.PortName());
  ASSERT_GE(index, 0);
  ASSERT_TRUE(service.Open(index));
  testing::TKeySender keyboard("keyboard-" + std::to_string(::getpid()));
  ASSERT_TRUE(keyboard.Running());
  ASSERT_TRUE(service.ConnectInput(keyboard.PortName()));

  service.UseClientName("nSECOND");
  EXPECT_EQ(service.OutputPortName(), "nSECOND:out");
  jack_client_t* probe = jack_client_open("name-probe", JackNoStartServer, nullptr);
  ASSERT_NE(probe, nullptr);
  EXPECT_EQ(jack_port_by_name(probe, "nFIRST:out"), nullptr);
  jack_port_t* in = jack_port_by_name(probe, "nSECOND:in");
  ASSERT_NE(in, nullptr);
  EXPECT_TRUE(jack_port_connected_to(in, keyboard.PortName().c_str()));
  jack_client_close(probe);

  Receiver.Take();
  service.Send(TMessageClock::now(), std::vector<std::uint8_t>{0x99, 0x24, 0x64});
  service.Close();
  const auto received = Receiver.Take();
  if (Receiver.Xruns() == 0) {
    EXPECT_EQ(Contents(received), (std::vector<std::vector<std::uint8_t>>{{0x99, 0x24, 0x64}}));
  }
}

// With the receiver as the device, messages handed over the output's lead
// ahead go on the frame of their moment: nothing added, and the spacing kept.
TEST_F(JackOutputTest, MessagesSentAheadGoOnTheirMomentsFrames) {
  TJackOutputService service;
  EXPECT_EQ(service.Lead(), std::chrono::nanoseconds::zero());  // no device: nothing to lead
  ASSERT_TRUE(service.Open(IndexOf(service, Receiver.PortName())));
  const std::chrono::nanoseconds lead = service.Lead();
  EXPECT_GT(lead, std::chrono::milliseconds(5));   // a period of 256 frames, and a margin
  EXPECT_LT(lead, std::chrono::milliseconds(15));  // inside a step at tempo 999
  jack_client_t* probe = jack_client_open("frame-probe", JackNoStartServer, nullptr);
  ASSERT_NE(probe, nullptr);

  // Message i carries i in its velocity, so gaps show.
  constexpr int Count = 60;
  std::vector<jack_nframes_t> meant;
  UntilGood(
      [&] {
        meant.clear();
        auto next = Clock::now();
        for (int i = 0; i < Count; ++i) {
          std::this_thread::sleep_until(next);
          const jack_time_t atUs =
              jack_get_time() + std::chrono::duration_cast<std::chrono::microseconds>(lead).count();
          service.SendShort(TMessageClock::now() + lead, 0x99 + ((36 + i % 40) << 8) + ((1 + i) << 16));
          meant.push_back(jack_time_to_frames(probe, atUs));
          next += std::chrono::milliseconds(15);
        }
        // Delivers the last one.
        service.Close();
        ASSERT_TRUE(service.Open(IndexOf(service, Receiver.PortName())));
      },
      [&](const std::vector<TReceivedEvent>& received, bool clean, bool last) {
        std::vector<int> index;
        for (const auto& e : received) index.push_back(e.Bytes.size() == 3 ? e.Bytes[2] - 1 : -1);
        EXPECT_TRUE(std::is_sorted(index.begin(), index.end()) && (index.empty() || index.front() >= 0));
        if (clean) {
          EXPECT_EQ(received.size(), static_cast<std::size_t>(Count));
        }
        if (received.size() <= static_cast<std::size_t>(Count) / 2 || HasFailure()) {
          ADD_FAILURE() << "only " << received.size() << " of " << Count << " arrived";
          return true;
        }
        // Each arrival against the frame the server's clock gives its moment,
        // and against the others: the offset all share is what was added.
        std::vector<double> offset;
        for (std::size_t k = 0; k < received.size(); ++k)
          offset.push_back(static_cast<double>(static_cast<std::int32_t>(received[k].Frame - meant[index[k]])));
        std::vector<double> sorted = offset;
        std::sort(sorted.begin(), sorted.end());
        const double shared = sorted[sorted.size() / 2];
        std::vector<double> errors;
        for (double o : offset) errors.push_back(std::abs(o - shared));
        std::sort(errors.begin(), errors.end());
        const double median = errors[errors.size() / 2];
        std::printf("frames after the moment: median %.1f; spacing error in frames: median %.1f, max %.1f\n", shared,
                    median, errors.back());
        // Two periods added would be 512 frames; placed at the start of their
        // cycle, messages would err by about a quarter period (64 frames) in
        // the median. Good: within a millisecond of the moment, a third of a
        // millisecond in the median and no message off by three periods.
        if (clean && std::abs(shared) <= 48 && median < 16.0 && errors.back() < 3 * 256.0) return true;
        // Under load, after three tries: the median within 40 frames.
        if (last) {
          EXPECT_LE(std::abs(shared), 256.0) << "frames added to the moment";
          EXPECT_LT(median, 40.0) << "median timing error in frames";
        }
        return false;
      });
  jack_client_close(probe);
}

TEST_F(JackOutputTest, AFullRingDropsAndCountsInsteadOfBlocking) {
  TJackOutputService service({"Pulsimo", 256});  // room for about 16 short messages
  ASSERT_TRUE(service.Open(IndexOf(service, Receiver.PortName())));
  std::uint64_t dropped = 0;
  UntilGood(
      [&] {
        const std::uint64_t before = service.DroppedCount();
        for (int i = 0; i < 200; ++i) service.SendShort(TMessageClock::now(), 0x78B9);
        dropped = service.DroppedCount() - before;
        service.Close();
        ASSERT_TRUE(service.Open(IndexOf(service, Receiver.PortName())));
      },
      [&](const std::vector<TReceivedEvent>& received, bool clean, bool) {
        EXPECT_GT(dropped, 0u);
        // What the ring took arrives whole.
        if (clean) {
          EXPECT_EQ(received.size() + dropped, 200u);
        } else {
          EXPECT_LE(received.size() + dropped, 200u);
        }
        for (const auto& e : received) EXPECT_EQ(e.Bytes, Bytes(0x78B9));
        return clean;
      });
}

// Every call, while the receiver and then the server are killed under it,
// returns at once.
TEST_F(JackOutputTest, KilledReceiverAndServerLeaveEveryCallReturning) {
  TJackOutputService service;
  ASSERT_TRUE(service.Open(IndexOf(service, Receiver.PortName())));

  Clock::duration slowest{};
  auto timed = [&](auto&& call) {
    const auto start = Clock::now();
    call();
    slowest = std::max(slowest, Clock::now() - start);
  };
  auto sendFor = [&](std::chrono::milliseconds span) {
    const auto end = Clock::now() + span;
    while (Clock::now() < end) {
      timed([&] { service.SendShort(TMessageClock::now(), 0x642499); });
      timed([&] { service.Send(TMessageClock::now(), GsReset); });
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  };

  sendFor(std::chrono::milliseconds(100));
  Receiver.Kill();
  sendFor(std::chrono::milliseconds(200));
  const auto sendsWithReceiverGone = slowest;
  Server.Kill();
  sendFor(std::chrono::milliseconds(300));
  EXPECT_TRUE(service.ServerGone());
  const auto sendsWithServerGone = slowest;

  const auto ms = [](Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); };
  auto start = Clock::now();
  service.Close();
  EXPECT_FALSE(service.Open(0));
  service.Reset();
  const auto closeAndOpen = Clock::now() - start;
  // Lets go of the dead client and asks for a server again; none is started.
  start = Clock::now();
  EXPECT_EQ(service.DeviceCount(), 0);
  const auto relist = Clock::now() - start;

  std::printf(
      "slowest send: %.3f ms with the receiver gone, %.3f ms with the server gone; "
      "close and open %.3f ms; listing again %.3f ms\n",
      ms(sendsWithReceiverGone), ms(sendsWithServerGone), ms(closeAndOpen), ms(relist));
  using std::chrono::milliseconds;
  EXPECT_LT(sendsWithServerGone, milliseconds(50));
  EXPECT_LT(closeAndOpen, milliseconds(50));
  EXPECT_LT(relist, milliseconds(500));
}

// Waits up to limit for the service to call its device lost; how long it took.
Clock::duration UntilLost(IMidiOutputService& service, Clock::duration limit = std::chrono::seconds(3)) {
  const auto start = Clock::now();
  while (!service.Health().Lost && Clock::now() - start < limit)
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  return Clock::now() - start;
}

TEST_F(JackOutputTest, ALostServerIsSeenAtOnceAndTheDeviceOpensAgainOnceItIsBack) {
  TJackOutputService service;
  const std::string name = Receiver.PortName();
  const int index = IndexOf(service, name);
  ASSERT_TRUE(service.Open(index));
  EXPECT_FALSE(service.Health().Lost);

  Server.Kill();
  EXPECT_LT(UntilLost(service), std::chrono::seconds(1));
  EXPECT_TRUE(service.Health().Lost);
  EXPECT_FALSE(service.Open(index)) << "no server to join";

  // The server and a receiver of the same name come back: the device, known
  // by its name, opens again and hears what is sent. The old receiver goes
  // first: a live process holding a dead client of that name would take the
  // new one's cycles.
  Receiver.Kill();
  ASSERT_TRUE(Server.Restart());
  testing::TRecorder again(name.substr(0, name.find(':')));
  ASSERT_TRUE(again.Running());
  // A server just started may overrun its first cycles on a busy machine and
  // lose what they carry; then the note is sent again.
  std::vector<std::vector<std::uint8_t>> got;
  for (int attempt = 1; attempt <= 3 && got.empty(); ++attempt) {
    again.Take();
    const unsigned xruns = again.Xruns();
    ASSERT_TRUE(service.Open(index));
    EXPECT_FALSE(service.Health().Lost);
    service.SendShort(TMessageClock::now(), 0x642499);
    service.Close();
    got = Contents(again.Take());
    if (got.empty() && again.Xruns() == xruns) break;  // lost without an overrun: a fault
  }
  EXPECT_EQ(got, (std::vector<std::vector<std::uint8_t>>{{0x99, 0x24, 0x64}}));
}

TEST_F(JackOutputTest, AFrozenServerHoldsNoCallForLong) {
  auto service = std::make_unique<TJackOutputService>();
  ASSERT_TRUE(service->Open(IndexOf(*service, Receiver.PortName())));
  service->SendShort(TMessageClock::now(), 0x642499);
  Server.Freeze();
  const auto start = Clock::now();
  service->Close();
  service.reset();
  const auto took = Clock::now() - start;
  Server.Thaw();
  // What was given up finishes with the server awake, before it is stopped.
  const auto thawed = Clock::now();
  while (TJackOutputService::CallsInFlight() > 0 && Clock::now() - thawed < std::chrono::seconds(5))
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_EQ(TJackOutputService::CallsInFlight(), 0) << "a given-up call still waits on the awake server";
  const auto bound = std::chrono::milliseconds(TJackOutputService::ServerCallBoundMs);
  EXPECT_LT(took, 2 * bound) << "close and the end";
}

// Connected by hand to the receiver, the program's own port carries what is
// sent while another back end's device is the one chosen.
TEST_F(JackOutputTest, AHandMadeConnectionHearsTheStreamWhileTheSynthIsChosen) {
  // The built-in synth is the device chosen; it plays through this JACK server.
  auto jack = std::make_unique<TJackOutputService>();
  TJackOutputService& jackService = *jack;
  std::vector<std::unique_ptr<IMidiOutputService>> backEnds;
  backEnds.push_back(std::make_unique<TSynthOutputService>(TSynthOutputConfig{FindSoundFonts()}));
  backEnds.push_back(std::move(jack));
  TCombinedOutputService combined(std::move(backEnds));
  ASSERT_GE(combined.DeviceCount(), 2);
  ASSERT_EQ(combined.DeviceName(0), SynthDeviceName);
  if (!combined.Open(0)) GTEST_SKIP() << "the synth found no audio output";

  const pid_t patch = testing::Spawn({"jack_connect", jackService.OutputPortName(), Receiver.PortName()});
  const int status = testing::Reap(patch, std::chrono::seconds(5));
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "jack_connect failed";
  std::this_thread::sleep_for(std::chrono::milliseconds(100));  // the connection joins the graph
  Receiver.Take();

  UntilGood(
      [&] {
        TMidiPort port(combined);
        ASSERT_TRUE(port.Open(0));
        port.Send(TMessageClock::now(), GsReset);
        port.SendShort(TMessageClock::now(), 0x642499);
        port.SendShort(TMessageClock::now(), AllSoundOff);
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
      },
      [&](const std::vector<TReceivedEvent>& received, bool clean, bool) {
        if (!clean) return false;
        EXPECT_EQ(Contents(received), (std::vector<std::vector<std::uint8_t>>{
                                          {GsReset.begin(), GsReset.end()}, {0x99, 0x24, 0x64}, {0xB9, 0x78, 0x00}}));
        return true;
      });
  // The synth itself plays on; what the program's own port met (a busy
  // machine's late cycles) is counted with it now, so only the loss is asked.
  EXPECT_FALSE(combined.Health().Lost) << "the synth itself plays on";
}

// The server goes while its device is open, another device is chosen, and
// the program ends: every step returns and nothing crashes.
TEST_F(JackOutputTest, ServerGoneThenAnotherDeviceThenTheEnd) {
  testing::TLog log;
  {
    auto other = std::make_unique<testing::TFakeOutputService>(log);
    other->Devices = {"Pulsimo Synth"};
    std::vector<std::unique_ptr<IMidiOutputService>> backEnds;
    backEnds.push_back(std::move(other));
    backEnds.push_back(std::make_unique<TJackOutputService>());
    TCombinedOutputService combined(std::move(backEnds));
    const int n = combined.DeviceCount();
    int receiver = -1;
    for (int i = 0; i < n; ++i)
      if (combined.DeviceName(i) == Receiver.PortName()) receiver = i;
    ASSERT_TRUE(combined.Open(receiver));
    combined.SendShort(TMessageClock::now(), 0x642499);
    Server.Kill();
    EXPECT_LT(UntilLost(combined), std::chrono::seconds(1));
    ASSERT_TRUE(combined.Open(0));
    EXPECT_FALSE(combined.Health().Lost);
    combined.SendShort(TMessageClock::now(), 0x642499);
    EXPECT_LT(combined.DeviceCount(), n) << "the JACK devices went with the server";
  }
  EXPECT_EQ(log, (testing::TLog{"open 0 ok", "short 642499"}));
}

}  // namespace
}  // namespace pulsimo
