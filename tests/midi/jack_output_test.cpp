// The JACK back end against a real server and a receiver of the test's own.

#include "midi/jack_output_service.h"

#include <gtest/gtest.h>
#include <jack/jack.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>
#include <unistd.h>

#include "core/drum_pattern.h"
#include "midi/gs_messages.h"
#include "midi/midi_port.h"
#include "midi/recording_sink.h"
#include "midi/reset_messages.h"
#include "tests/midi/jack_test_support.h"
#include "tests/midi/port_fakes.h"

namespace pulsimo {
namespace {

using testing::TReceivedEvent;
using Clock = std::chrono::steady_clock;

// Runs the JACK output service against a live jackd and a receiving client, and checks what
// arrives, how it is spaced, and how calls behave once either side is killed. The fixture starts
// both; a delivery test finds the receiver's port by name, opens it, sends, closes and only then
// takes the received events, since Close waits for delivery. Bytes unpacks a packed word and cuts
// it to its wire length, so a program change gives two bytes. Contents drops the frame times,
// leaving bytes to compare.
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

// Sleeps for real: the server and the receiver run in their own time, and a merely recorded pause
// would give them none.
class RealWaits : public IWaits {
 public:
  void Sleep(int ms) override { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }
};

// Counts the devices before asking for names. The first match wins, and -1 means that the name is
// not listed.
int IndexOf(TJackOutputService& service, const std::string& name) {
  const int n = service.DeviceCount();
  for (int i = 0; i < n; ++i)
    if (service.DeviceName(i) == name) return i;
  return -1;
}

class JackOutputTest : public ::testing::Test {
 protected:
  // A fatal failure here makes gtest skip the test body, so no test runs without a server or a
  // receiver.
  void SetUp() override {
    ASSERT_TRUE(Server.Running()) << "jackd did not start";
    ASSERT_TRUE(Receiver.Running()) << "the receiver did not start";
  }
  // The order of these two matters: members are built from the top and destroyed from the bottom,
  // so the server object exists before the receiver and outlives it.
  testing::TJackServer Server;
  testing::TRecorder Receiver{"recorder-" + std::to_string(::getpid())};
};

TEST_F(JackOutputTest, ListsTheReceiverAndDeliversResetBurstAndAllSoundOffInOrder) {
  TJackOutputService service;
  const int index = IndexOf(service, Receiver.PortName());
  ASSERT_GE(index, 0) << "the receiver is not listed";
  EXPECT_FALSE(service.OutputPortName().empty());

  // Through the port, as the program uses it: the saved choice names the receiver.
  const auto folder = std::filesystem::temp_directory_path() / ("pulsimo-jack-" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  // The saved choice has to be on disk before the port is made and opened, because the test never
  // selects a device itself.
  std::ofstream(folder / "pulsimo.ini") << "[dev]\nnum=" << index << "\ngakki=" << Receiver.PortName() << "\n";
  testing::TLog log;
  testing::TFakeDeviceList list;
  testing::TFakeStatus status(log);
  testing::TFakeBoxes boxes(log);
  RealWaits waits;
  TMidiPort port(service, list, status, boxes, waits, folder / "pulsimo.ini");
  port.OpenOutput();
  ASSERT_TRUE(port.HoldsDevice());
  EXPECT_EQ(list.Selected, index);

  TDrumPattern pattern;
  const TPatternSnapshot snapshot = pattern.Snapshot();
  PlayDrumNote(port, snapshot, 100, 36, 0);
  // The same call into a recording sink supplies the reference bytes. The check for 21 messages
  // further down keeps two equally empty bursts from passing.
  TRecordingSink expectedBurst;
  PlayDrumNote(expectedBurst, snapshot, 100, 36, 0);

  // A switch to the same receiver resets it.
  port.MIDIDevChange();
  port.CloseOutput();
  std::filesystem::remove_all(folder);

  // In order: the reset on opening, the burst, then the switch with its All Sound Off, reset
  // messages and new GS Reset, and last the All Sound Off of the close.
  std::vector<std::vector<std::uint8_t>> expected = {{GsReset.begin(), GsReset.end()}};
  for (const auto& m : expectedBurst.Messages) expected.push_back(m.Bytes);
  expected.push_back(Bytes(AllSoundOff));
  for (TShortMessage word : ResetMessages) expected.push_back(Bytes(word));
  expected.push_back({GsReset.begin(), GsReset.end()});
  expected.push_back(Bytes(AllSoundOff));
  ASSERT_EQ(expectedBurst.Messages.size(), 21u);

  // Close has waited for delivery: everything is there now.
  EXPECT_EQ(Contents(Receiver.Take()), expected);
  EXPECT_EQ(service.DroppedCount(), 0u);
}

TEST_F(JackOutputTest, MessagesKeepTheirSpacingToTheFrame) {
  TJackOutputService service;
  ASSERT_TRUE(service.Open(IndexOf(service, Receiver.PortName())));

  constexpr int Count = 60;
  std::vector<jack_time_t> sentUs;
  auto next = Clock::now();
  // Each deadline is 15 ms after the previous deadline, not after the previous wake-up, so late
  // wake-ups do not add up. The real time of each send is noted just before it and is what the
  // frames are measured against.
  for (int i = 0; i < Count; ++i) {
    std::this_thread::sleep_until(next);
    sentUs.push_back(jack_get_time());
    service.SendShort(0x99 + ((36 + i % 40) << 8) + (100 << 16));
    next += std::chrono::milliseconds(15);
  }
  service.Close();
  const auto received = Receiver.Take();
  ASSERT_EQ(received.size(), static_cast<std::size_t>(Count));

  // Each spacing at the receiver against the spacing of the sends, in frames
  // (48 per millisecond; 720 for 15 ms).
  std::vector<double> errors;
  for (int i = 1; i < Count; ++i) {
    // Microseconds to frames at 48 kHz: 15000 us gives 720. Comparing differences between
    // neighbours cancels any constant delay on the way to the receiver.
    const double sentFrames = static_cast<double>(sentUs[i] - sentUs[i - 1]) * 48000.0 / 1e6;
    const double gotFrames = static_cast<double>(received[i].Frame - received[i - 1].Frame);
    errors.push_back(std::abs(gotFrames - sentFrames));
  }
  std::sort(errors.begin(), errors.end());
  // 60 messages give 59 spacings, so this picks index 29 of the sorted errors, the true middle.
  const double median = errors[errors.size() / 2];
  // Loose bounds for a busy machine. Messages placed at the start of their
  // cycle would err by half a period (128 frames) in the median.
  EXPECT_LT(median, 48.0) << "median spacing error in frames";
  EXPECT_LT(errors.back(), 3 * 256.0) << "largest spacing error in frames";
  std::printf("spacing error in frames: median %.1f, max %.1f\n", median, errors.back());
}

TEST_F(JackOutputTest, AFullRingDropsAndCountsInsteadOfBlocking) {
  TJackOutputService service("Pulsimo", 256);  // room for about 16 short messages
  ASSERT_TRUE(service.Open(IndexOf(service, Receiver.PortName())));
  // There is no pause between the sends, so they outrun the reader of the small ring and some have
  // to be refused.
  for (int i = 0; i < 200; ++i) service.SendShort(0x78B9);
  EXPECT_GT(service.DroppedCount(), 0u);
  // What was taken arrives whole.
  service.Close();
  const auto received = Receiver.Take();
  // Each message is either delivered or counted as dropped; a lost or doubled one would break the
  // sum of 200.
  EXPECT_EQ(received.size() + service.DroppedCount(), 200u);
  for (const auto& e : received) EXPECT_EQ(e.Bytes, Bytes(0x78B9));
}

// Every call, while the receiver and then the server are killed under it,
// returns at once.
TEST_F(JackOutputTest, KilledReceiverAndServerLeaveEveryCallReturning) {
  TJackOutputService service;
  ASSERT_TRUE(service.Open(IndexOf(service, Receiver.PortName())));

  Clock::duration slowest{};
  // Keeps the longest call of the whole test. It is not reset between phases, so the figure with
  // the server gone also covers the earlier phases and can never be the smaller one.
  auto timed = [&](auto&& call) {
    const auto start = Clock::now();
    call();
    slowest = std::max(slowest, Clock::now() - start);
  };
  auto sendFor = [&](std::chrono::milliseconds span) {
    const auto end = Clock::now() + span;
    while (Clock::now() < end) {
      timed([&] { service.SendShort(0x642499); });
      timed([&] { service.SendLong(GsReset); });
      // The pause lies outside the timed calls and does not count towards the slowest one.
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

  Clock::duration close{};
  {
    const auto start = Clock::now();
    service.Close();
    EXPECT_FALSE(service.Open(0));
    EXPECT_EQ(service.DeviceCount(), 0);  // and no server is started
    service.Reset();
    close = Clock::now() - start;
  }
  using std::chrono::milliseconds;
  const auto ms = [](Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); };
  std::printf("slowest send: %.3f ms with the receiver gone, %.3f ms with the server gone; close etc. %.3f ms\n",
              ms(sendsWithReceiverGone), ms(sendsWithServerGone), ms(close));
  EXPECT_LT(sendsWithServerGone, milliseconds(50));
  EXPECT_LT(close, milliseconds(200));
}

// The process ID in the server name makes it one that nothing answers to. The variable is set
// before the service is built, so the service cannot pick up a default server. The calls, a send
// without an open device included, share one limit of half a second.
TEST(JackOutputWithoutServer, HasNoDevicesAndCostsNoTime) {
  ::setenv("JACK_DEFAULT_SERVER", ("pulsimo-absent-" + std::to_string(::getpid())).c_str(), 1);
  const auto start = Clock::now();
  TJackOutputService service;
  EXPECT_EQ(service.DeviceCount(), 0);
  EXPECT_FALSE(service.Open(0));
  service.SendShort(0x78B9);
  service.Close();
  EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(500));
}

}  // namespace
}  // namespace pulsimo
