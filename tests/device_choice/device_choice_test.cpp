// SPDX-License-Identifier: GPL-3.0-or-later
#include "device_choice/device_choice.h"

#include <gtest/gtest.h>

#include <unistd.h>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "midi/gs_messages.h"
#include "tests/fakes/fake_device_views.h"
#include "tests/fakes/fake_message_boxes.h"
#include "tests/fakes/fake_output_service.h"
#include "tests/fakes/fake_waits.h"
#include "tests/files/scratch_dir.h"

namespace pulsimo {
namespace {

using testing::TFakeBoxes;
using testing::TFakeDeviceList;
using testing::TFakeOutputService;
using testing::TFakeStatus;
using testing::TFakeWaits;
using testing::TLog;

const std::string NoSource = std::string("message ") + NoMidiSourceText();
const std::string CannotOpen = std::string("message ") + CannotOpenDeviceText();

using testing_files::ReadBytes;
using testing_files::WriteBytes;

// A folder of its own for each test, made before the port that names its file.
std::filesystem::path FreshFolder() {
  // A parameterised test's name holds a slash: one folder, not two.
  std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
  std::replace(name.begin(), name.end(), '/', '_');
  const auto folder =
      std::filesystem::temp_directory_path() / ("pulsimo-choice-" + std::to_string(::getpid()) + "-" + name);
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  return folder;
}

class DeviceChoiceTest : public ::testing::Test {
 protected:
  void TearDown() override { std::filesystem::remove_all(Folder); }

  // The log from here on.
  TLog Take() {
    TLog taken = std::move(Log);
    Log.clear();
    return taken;
  }

  const std::filesystem::path Folder = FreshFolder();
  const std::filesystem::path Settings = Folder / "pulsimo.ini";
  TLog Log;
  TFakeOutputService Service{Log};
  TFakeDeviceList List;
  TFakeStatus Status{Log};
  TFakeBoxes Boxes{Log};
  TFakeWaits Waits{Log};
  TMidiPort Port{Service};
  TProgramSettings ProgramSettings{Settings};
  TDeviceChoice Choice{Port, List, Status, Boxes, Waits, ProgramSettings};

  // Start-up: the settings are read, then the output opens.
  void StartUp() {
    ProgramSettings.Load();
    Choice.OpenOutput();
  }
};

TEST_F(DeviceChoiceTest, FirstRunOpensEntryZeroAndCloseRemembersIt) {
  Service.Devices = {"A", "B"};
  StartUp();
  EXPECT_EQ(Take(), (TLog{"open 0 ok", "GS Reset", "sleep 100"}));
  EXPECT_EQ(List.Entries, (std::vector<std::string>{"A", "B"}));
  EXPECT_EQ(List.Selected, 0);
  EXPECT_TRUE(Port.HoldsDevice());

  Port.SendShort(TMessageClock::now(), 0x642499);
  Choice.CloseOutput();
  EXPECT_EQ(Take(), (TLog{"short 642499", "short 78B9", "close"}));
  EXPECT_FALSE(Port.HoldsDevice());
  EXPECT_EQ(ReadBytes(Settings), "[dev]\r\nnum=0\r\ngakki=A\r\n\r\n");

  // Closed for good: sends do nothing.
  Port.SendShort(TMessageClock::now(), 0x642499);
  Port.Send(TMessageClock::now(), GsReset);
  EXPECT_TRUE(Take().empty());
}

// How the saved index and name choose the entry and the device.
struct TChoiceCase {
  const char* Name;
  std::string File;
  std::vector<std::optional<std::string>> Devices;
  std::deque<int> Counts;  // scripted device counts, empty for the real number
  int Selected;
  int Opened;
  std::vector<int> Table;
};

void PrintTo(const TChoiceCase& c, std::ostream* os) { *os << c.Name; }

class MidiPortChoiceTest : public DeviceChoiceTest, public ::testing::WithParamInterface<TChoiceCase> {};

TEST_P(MidiPortChoiceTest, SelectsAndOpens) {
  const TChoiceCase& c = GetParam();
  WriteBytes(Settings, c.File);
  Service.Devices = c.Devices;
  Service.Counts = c.Counts;
  StartUp();
  EXPECT_EQ(List.Selected, c.Selected);
  EXPECT_EQ(Choice.DeviceIdTable(), c.Table);
  EXPECT_EQ(Take(), (TLog{"open " + std::to_string(c.Opened) + " ok", "GS Reset", "sleep 100"}));
}

INSTANTIATE_TEST_SUITE_P(
    SavedChoices, MidiPortChoiceTest,
    ::testing::Values(
        TChoiceCase{"IndexAndNameMatch", "[dev]\r\nnum=1\r\ngakki=B\r\n", {"A", "B"}, {}, 1, 1, {0, 1}},
        // The name is never searched for among the other entries.
        TChoiceCase{"NameOfAnotherEntry", "[dev]\r\nnum=0\r\ngakki=B\r\n", {"A", "B"}, {}, 0, 0, {0, 1}},
        TChoiceCase{"NameMatchesButLetterCaseDiffers", "[dev]\r\nnum=1\r\ngakki=b\r\n", {"A", "B"}, {}, 0, 0, {0, 1}},
        // Device 0 cannot be named: B is entry 0, index 1 is outside the list.
        TChoiceCase{"UnnamedDeviceLeftOut", "[dev]\r\nnum=1\r\ngakki=B\r\n", {std::nullopt, "B"}, {}, 0, 1, {1}},
        // Nothing selected and an empty saved name: device 0 with no selection.
        TChoiceCase{"IndexOutsideListAndEmptyName", "[dev]\r\nnum=5\r\ngakki=\r\n", {"A", "B"}, {}, -1, 0, {0, 1}},
        TChoiceCase{"MinusOneAndEmptyName", "[dev]\r\nnum=-1\r\ngakki=\r\n", {"A", "B"}, {}, -1, 0, {0, 1}},
        TChoiceCase{"HexadecimalIndex", "[dev]\r\nnum=$1\r\ngakki=B\r\n", {"A", "B"}, {}, 1, 1, {0, 1}},
        TChoiceCase{"IndexNotANumberGivesZero", "[dev]\r\nnum=one\r\ngakki=A\r\n", {"A", "B"}, {}, 0, 0, {0, 1}},
        // Names, sections and keys as another writer may have spelt them.
        TChoiceCase{
            "OddSpellingOfTheFile", "; comment\n[ DEV ]\n  NUM = 1 \n Gakki =  B \n", {"A", "B"}, {}, 1, 1, {0, 1}},
        // A trailing blank is lost in the file; the entry is compared the same way.
        TChoiceCase{"NameWithTrailingBlanks", "[dev]\r\nnum=1\r\ngakki=B  \r\n", {"A", "B  "}, {}, 1, 1, {0, 1}},
        // The first count (2, then 2) is below the selected entry's ID: entry 0.
        TChoiceCase{
            "IdAboveFirstCount", "[dev]\r\nnum=3\r\ngakki=D\r\n", {"A", "B", "C", "D"}, {2, 2}, 0, 0, {0, 1, 2, 3}},
        // An ID equal to the first count passes.
        TChoiceCase{"IdEqualToFirstCount", "[dev]\r\nnum=2\r\ngakki=C\r\n", {"A", "B", "C"}, {2, 2}, 2, 2, {0, 1, 2}}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST_F(DeviceChoiceTest, TrailingBlanksSurviveARestart) {
  Service.Devices = {"A", "B  "};
  WriteBytes(Settings, "[dev]\r\nnum=1\r\ngakki=B\r\n");
  StartUp();
  Choice.CloseOutput();
  EXPECT_EQ(ReadBytes(Settings), "[dev]\r\nnum=1\r\ngakki=B  \r\n");

  TMidiPort nextPort(Service);
  TProgramSettings nextSettings(Settings);
  nextSettings.Load();
  TDeviceChoice next(nextPort, List, Status, Boxes, Waits, nextSettings);
  next.OpenOutput();
  EXPECT_EQ(List.Selected, 1);
}

TEST_F(DeviceChoiceTest, StartupRetriesTheNextDeviceIdOnce) {
  // Entry 0 is device 1 (device 0 has no name); its open fails, so device 2 is tried.
  Service.Devices = {std::nullopt, "B", "C"};
  Service.Unopenable = {1};
  StartUp();
  EXPECT_EQ(Take(), (TLog{"open 1 fails", "sleep 100", "open 2 ok", "GS Reset", "sleep 100"}));
  EXPECT_EQ(List.Selected, 0);

  // The list still shows entry 0, and the file names it.
  Choice.CloseOutput();
  EXPECT_EQ(ReadBytes(Settings), "[dev]\r\nnum=0\r\ngakki=B\r\n\r\n");
}

TEST_F(DeviceChoiceTest, StartupWhereNoDeviceOpens) {
  Service.Devices = {"A", "B"};
  Service.Unopenable = {0, 1};
  Service.Problem = "no audio output could be started";
  StartUp();
  // The box names the device tried last and the system's reason on a line of their own.
  EXPECT_EQ(Take(), (TLog{"open 0 fails", "sleep 100", "open 1 fails",
                          CannotOpen + "\nDevice \"B\": no audio output could be started\n" + FirstStartHintText(),
                          "sleep 100"}));
  EXPECT_FALSE(Port.HoldsDevice());
  Port.SendShort(TMessageClock::now(), 0x642499);
  EXPECT_TRUE(Take().empty());
}

TEST_F(DeviceChoiceTest, StartupWithTheSynthAloneNamesItAndItsReason) {
  Service.Devices = {"Pulsimo Synth"};
  Service.Unopenable = {0};
  Service.Problem = "no audio output could be started";
  StartUp();
  // The retry finds no next device: the box names the one tried.
  EXPECT_EQ(Take(),
            (TLog{"open 0 fails", "sleep 100", "open 1 fails",
                  CannotOpen + "\nDevice \"Pulsimo Synth\": no audio output could be started\n" + FirstStartHintText(),
                  "sleep 100"}));
}

TEST_F(DeviceChoiceTest, NoDevicesAtAll) {
  StartUp();
  EXPECT_EQ(Take(), (TLog{NoSource, "open 0 fails", "sleep 100", "open 1 fails", CannotOpen, "sleep 100"}));
  EXPECT_EQ(List.Count(), 0);
  EXPECT_EQ(List.Selected, -1);

  Choice.CloseOutput();
  EXPECT_TRUE(Take().empty());
  EXPECT_EQ(ReadBytes(Settings), "[dev]\r\nnum=-1\r\ngakki=\r\n\r\n");

  // And the next start behaves the same.
  TMidiPort nextPort(Service);
  TProgramSettings nextSettings(Settings);
  nextSettings.Load();
  TDeviceChoice next(nextPort, List, Status, Boxes, Waits, nextSettings);
  next.OpenOutput();
  EXPECT_EQ(Take(), (TLog{NoSource, "open 0 fails", "sleep 100", "open 1 fails", CannotOpen, "sleep 100"}));
}

TEST_F(DeviceChoiceTest, NoSelectionIsWrittenAsMinusOneAndEmptyName) {
  WriteBytes(Settings, "[dev]\r\nnum=5\r\ngakki=\r\n");
  Service.Devices = {"A", "B"};
  StartUp();
  Choice.CloseOutput();
  EXPECT_EQ(ReadBytes(Settings), "[dev]\r\nnum=-1\r\ngakki=\r\n");
}

TEST_F(DeviceChoiceTest, MoreThan129DevicesAreAllListed) {
  for (int i = 0; i < 200; ++i)
    Service.Devices.push_back(i == 50 ? std::nullopt : std::optional("Dev " + std::to_string(i)));
  WriteBytes(Settings, "[dev]\r\nnum=150\r\ngakki=Dev 151\r\n");
  StartUp();
  ASSERT_EQ(List.Count(), 199);
  ASSERT_EQ(Choice.DeviceIdTable().size(), 199u);
  EXPECT_EQ(Choice.DeviceIdTable()[49], 49);
  EXPECT_EQ(Choice.DeviceIdTable()[50], 51);
  EXPECT_EQ(Choice.DeviceIdTable()[198], 199);
  EXPECT_EQ(List.Selected, 150);
  EXPECT_EQ(Take().front(), "open 151 ok");
}

TEST_F(DeviceChoiceTest, SettingsFileThatCannotBeReadCountsAsEmpty) {
  // A folder where the file should be: reading it fails.
  std::filesystem::create_directory(Settings);
  Service.Devices = {"A", "B"};
  StartUp();
  EXPECT_EQ(List.Selected, 0);
  EXPECT_EQ(Take().front(), "open 0 ok");
}

TEST_F(DeviceChoiceTest, CloseThatCannotWriteClosesTheDeviceThenThrowsAndKeepsTheDocument) {
  WriteBytes(Settings, "[dev]\r\nnum=1\r\ngakki=B\r\n[other]\r\nkeep=this\r\n");
  Service.Devices = {"A", "B"};
  StartUp();
  Take();

  // Replace the file by a folder holding something: the rename over it fails.
  std::filesystem::remove(Settings);
  std::filesystem::create_directories(Settings / "blocker");
  try {
    Choice.CloseOutput();
    FAIL() << "no failure reported";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find(Settings.string()), std::string::npos) << e.what();
  }
  EXPECT_EQ(Take(), (TLog{"short 78B9", "close"}));
  EXPECT_FALSE(Port.HoldsDevice());

  // A second close, once the way is clear, writes what the first one could
  // not, into the file as it is then (whoever removed it took [other] along).
  std::filesystem::remove_all(Settings);
  Choice.CloseOutput();
  EXPECT_TRUE(Take().empty());
  EXPECT_EQ(ReadBytes(Settings), "[dev]\r\nnum=1\r\ngakki=B\r\n\r\n");
}

// A switch whose device opens at the given attempt (1 to 8), or never (0).
struct TSwitchCase {
  const char* Name;
  int OpensAtAttempt;
};

void PrintTo(const TSwitchCase& c, std::ostream* os) { *os << c.Name; }

class MidiPortSwitchTest : public DeviceChoiceTest, public ::testing::WithParamInterface<TSwitchCase> {};

TEST_P(MidiPortSwitchTest, RetriesTheSameDeviceThenResets) {
  const int opensAt = GetParam().OpensAtAttempt;
  Service.Devices = {"A", "B"};
  Service.OpenScript = [opensAt](int id, int attempt) { return id != 1 || (opensAt > 0 && attempt + 1 >= opensAt); };
  StartUp();
  Take();

  List.Select(1);
  Choice.SwitchDevice();

  TLog expected = {std::string("status ") + SwitchingStatusText(), "short 78B9", "close"};
  const int attempts = opensAt > 0 ? opensAt : 8;
  for (int a = 1; a <= attempts; ++a) {
    if (a > 1) expected.push_back("sleep 500");
    expected.push_back(a == opensAt ? "open 1 ok" : "open 1 fails");
  }
  if (opensAt == 0) expected.push_back(CannotOpen + "\nDevice \"B\": the system gave no reason");
  expected.push_back(std::string("status ") + InitialisingStatusText());
  if (opensAt > 0) {
    expected.push_back("reset");
    expected.push_back("GS Reset");
  }
  expected.push_back("sleep 200");
  expected.push_back(std::string("status ") + (opensAt > 0 ? SwitchedStatusText() : CannotOpenDeviceText()));
  EXPECT_EQ(Take(), expected);
  EXPECT_EQ(Port.HoldsDevice(), opensAt > 0);
}

INSTANTIATE_TEST_SUITE_P(Attempts, MidiPortSwitchTest,
                         ::testing::Values(TSwitchCase{"FirstAttempt", 1}, TSwitchCase{"ThirdAttempt", 3},
                                           TSwitchCase{"LastAttempt", 8}, TSwitchCase{"Never", 0}),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST_F(DeviceChoiceTest, AfterAFailedSwitchSendsGoNowhereUntilALaterSwitchSucceeds) {
  Service.Devices = {"A", "B", "C"};
  Service.Unopenable = {1};
  StartUp();
  List.Select(1);
  Choice.SwitchDevice();
  Take();

  Port.SendShort(TMessageClock::now(), 0x642499);
  Port.Send(TMessageClock::now(), GsReset);
  EXPECT_TRUE(Take().empty());

  // Stepping on to the next entry runs one more complete switch.
  List.Select(2);
  Choice.SwitchDevice();
  Port.SendShort(TMessageClock::now(), 0x642499);
  const TLog log = Take();
  EXPECT_EQ(std::count(log.begin(), log.end(), "open 2 ok"), 1);
  EXPECT_EQ(log.back(), "short 642499");
  // The switch found no device to silence or close.
  EXPECT_EQ(std::count(log.begin(), log.end(), "close"), 0);
}

TEST_F(DeviceChoiceTest, SwitchWritesTheNewChoiceAtClose) {
  Service.Devices = {"A", "B"};
  StartUp();
  List.Select(1);
  Choice.SwitchDevice();
  Choice.CloseOutput();
  EXPECT_EQ(ReadBytes(Settings), "[dev]\r\nnum=1\r\ngakki=B\r\n\r\n");
}

TEST_F(DeviceChoiceTest, SendsBeforeStartUpDoNothing) {
  Port.SendShort(TMessageClock::now(), 0x78B9);
  Port.Send(TMessageClock::now(), GsReset);
  EXPECT_TRUE(Log.empty());
}

// The list, opened again, shows the devices there are now and keeps the
// chosen one by its name; a chosen device that went stays, remembered.
TEST_F(DeviceChoiceTest, RefreshKeepsTheChosenDeviceByName) {
  Service.Devices = {"A", "B"};
  WriteBytes(Settings, "[dev]\r\nnum=1\r\ngakki=B\r\n");
  StartUp();
  Take();

  Service.Devices = {"C", "A", "B"};
  Choice.RefreshDevices();
  EXPECT_EQ(List.Entries, (std::vector<std::string>{"C", "A", "B"}));
  EXPECT_EQ(List.Selected, 2);
  EXPECT_EQ(Choice.DeviceIdTable(), (std::vector<int>{0, 1, 2}));
  EXPECT_TRUE(Take().empty()) << "nothing opened or closed";

  Service.Devices = {"C"};
  Choice.RefreshDevices();
  EXPECT_EQ(List.Entries, (std::vector<std::string>{"C", "B"}));
  EXPECT_EQ(List.Selected, 1);
  EXPECT_EQ(Choice.DeviceIdTable(), (std::vector<int>{0, -1}));
  Choice.CloseOutput();
  EXPECT_EQ(ReadBytes(Settings), "[dev]\r\nnum=1\r\ngakki=B\r\n");
}

TEST_F(DeviceChoiceTest, OutputNewsTellsALostDeviceAndLostMessagesOnce) {
  Service.Devices = {"A"};
  StartUp();
  EXPECT_EQ(Choice.OutputNews(), std::nullopt);
  EXPECT_FALSE(Choice.DeviceLost());

  Service.HealthNow.Lost = true;
  EXPECT_TRUE(Choice.DeviceLost());
  EXPECT_EQ(Choice.OutputNews(), std::string(DeviceLostText()));
  EXPECT_EQ(Choice.OutputNews(), std::nullopt);

  Service.HealthNow = {false, 3, 1, 2};
  EXPECT_EQ(Choice.OutputNews(), "Output: messages lost 3, late 1, overruns 2");
  EXPECT_EQ(Choice.OutputNews(), std::nullopt);
}

}  // namespace
}  // namespace pulsimo
