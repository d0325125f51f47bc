// SPDX-License-Identifier: GPL-3.0-or-later
#include "tools/live_play.h"

#include <gtest/gtest.h>

#include <sstream>
#include <vector>

#include "tests/fakes/fake_output_service.h"

namespace pulsimo {
namespace {

// Checks how devices are listed and looked up by argument, against a fake service whose table may
// hold an unnamed entry, which takes up an id but gets no list index.
TEST(LivePlayDevices, ListsNamedDevicesWithTheirListIndex) {
  testing::TLog log;
  testing::TFakeOutputService service(log);
  service.Devices = {"Midi Through:0", std::nullopt, "system:midi_playback_1"};
  TMidiPort port(service);
  std::ostringstream out;
  PrintDevices(port, out);
  EXPECT_EQ(out.str(), "0 Midi Through:0\n1 system:midi_playback_1\n");
}

TEST(LivePlayDevices, FindsByExactNameFirstThenByListIndex) {
  testing::TLog log;
  testing::TFakeOutputService service(log);
  // An id is a position in this vector. The listed devices are A, B, "0" and "B c" at indexes 0 to
  // 3 with ids 0, 2, 3 and 4, so "3" finds id 4 and "4" finds nothing.
  service.Devices = {"A", std::nullopt, "B", "0", "B c"};
  TMidiPort port(service);
  struct TCase {
    const char* Argument;
    int Id;  // -1: none
  } cases[] = {
      {"B", 2}, {"B c", 4}, {"0", 3},  // a device named "0" wins over index 0
      {"1", 2},                        // list index 1 skips the unnamed device
      {"3", 4}, {"4", -1},  {"b", -1}, {"", -1}, {" 1", -1}, {"+1", -1}, {"-1", -1}, {"99999999999999999999", -1},
  };
  for (const TCase& c : cases) {
    const std::optional<TListedDevice> found = FindDevice(port, c.Argument);
    EXPECT_EQ(found ? found->Id : -1, c.Id) << '"' << c.Argument << '"';
  }
}

}  // namespace
}  // namespace pulsimo
