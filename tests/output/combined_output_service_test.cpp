// SPDX-License-Identifier: GPL-3.0-or-later
#include "output/combined_output_service.h"

#include <gtest/gtest.h>

#include "tests/fakes/fake_output_service.h"

namespace pulsimo {
namespace {

using testing::TFakeOutputService;
using testing::TLog;

// Checks the service that presents several back ends as one list of devices. Two fakes with logs
// of their own stand behind it, so a test sees which one a call reached. A combined index counts
// through the first back end and then the second: 0 is the synth, and 1 to 3 are devices 0 to 2 of
// the second. Each test asks for the device count before it opens anything.
class CombinedOutputServiceTest : public ::testing::Test {
 protected:
  CombinedOutputServiceTest() {
    auto first = std::make_unique<TFakeOutputService>(FirstLog);
    auto second = std::make_unique<TFakeOutputService>(SecondLog);
    // The plain pointers are taken before ownership moves into the combined service; they are
    // valid only as long as it lives.
    First = first.get();
    Second = second.get();
    First->Devices = {"synth"};
    Second->Devices = {"a", std::nullopt, "c"};
    std::vector<std::unique_ptr<IMidiOutputService>> backEnds;
    backEnds.push_back(std::move(first));
    backEnds.push_back(std::move(second));
    Combined = std::make_unique<TCombinedOutputService>(std::move(backEnds));
  }

  // The fakes hold references to these logs, so the logs are declared first and destroyed last.
  TLog FirstLog, SecondLog;
  TFakeOutputService* First;
  TFakeOutputService* Second;
  std::unique_ptr<TCombinedOutputService> Combined;
};

TEST_F(CombinedOutputServiceTest, ListsTheBackEndsOneAfterTheOther) {
  ASSERT_EQ(Combined->DeviceCount(), 4);
  EXPECT_EQ(Combined->DeviceName(0), "synth");
  EXPECT_EQ(Combined->DeviceName(1), "a");
  EXPECT_EQ(Combined->DeviceName(2), std::nullopt);
  EXPECT_EQ(Combined->DeviceName(3), "c");
  // One past the end and -1 both have to be refused, for names as for opens.
  EXPECT_EQ(Combined->DeviceName(4), std::nullopt);
  EXPECT_EQ(Combined->DeviceName(-1), std::nullopt);
  EXPECT_FALSE(Combined->Open(4));
  EXPECT_FALSE(Combined->Open(-1));
}

TEST_F(CombinedOutputServiceTest, SendsGoToTheBackEndHoldingTheOpenDevice) {
  Combined->DeviceCount();
  ASSERT_TRUE(Combined->Open(3));
  Combined->SendShort(TMessageClock::now(), 0x78B9);
  Combined->Reset();
  // Combined index 3 less the one device of the first back end gives 2.
  EXPECT_EQ(SecondLog, (TLog{"open 2 ok", "short 78B9", "reset"}));
  EXPECT_TRUE(FirstLog.empty());

  // Opening another device closes the first.
  ASSERT_TRUE(Combined->Open(0));
  Combined->SendShort(TMessageClock::now(), 0x78B9);
  EXPECT_EQ(SecondLog.back(), "close");
  EXPECT_EQ(FirstLog, (TLog{"open 0 ok", "short 78B9"}));

  // After a failed open nothing is held and sends go nowhere.
  First->Unopenable = {0};
  EXPECT_FALSE(Combined->Open(0));
  // Cleared after the failed open, so that only the send and the close that follow could leave an
  // entry.
  FirstLog.clear();
  SecondLog.clear();
  Combined->SendShort(TMessageClock::now(), 0x78B9);
  Combined->Close();
  EXPECT_TRUE(FirstLog.empty());
  EXPECT_TRUE(SecondLog.empty());
}

TEST_F(CombinedOutputServiceTest, HealthAddsUpEveryBackEndAndStaysAfterTheClose) {
  Combined->DeviceCount();
  ASSERT_TRUE(Combined->Open(0));
  First->HealthNow = {true, 1, 2, 3};
  Second->HealthNow = {true, 10, 20, 30};  // the program's own port of a device not chosen
  // The counts are sums over both back ends, such as 1 + 10 = 11, whichever device is open.
  EXPECT_EQ(Combined->Health(), (TOutputHealth{true, 11, 22, 33})) << "lost is the open device's";
  Combined->Close();
  // Both fakes still report true here, so the flag must come from the open device, and none is
  // open now.
  EXPECT_EQ(Combined->Health(), (TOutputHealth{false, 11, 22, 33}));
}

}  // namespace
}  // namespace pulsimo
