#include "tools/live_play.h"

#include <gtest/gtest.h>

#include <sstream>
#include <vector>

namespace pulsimo {
namespace {

// Devices by id; an empty optional is a device that cannot be named.
class TFakeService : public IMidiOutputService {
 public:
  explicit TFakeService(std::vector<std::optional<std::string>> names) : Names(std::move(names)) {}
  int DeviceCount() override { return static_cast<int>(Names.size()); }
  std::optional<std::string> DeviceName(int id) override { return Names.at(id); }
  bool Open(int) override { return false; }
  void Close() override {}
  void SendShort(TShortMessage) override {}
  void SendLong(std::span<const std::uint8_t>) override {}
  void Reset() override {}

  std::vector<std::optional<std::string>> Names;
};

TEST(LivePlayDevices, ListsNamedDevicesWithTheirListIndex) {
  TFakeService service({"Midi Through:0", std::nullopt, "system:midi_playback_1"});
  std::ostringstream out;
  PrintDevices(service, out);
  EXPECT_EQ(out.str(), "0 Midi Through:0\n1 system:midi_playback_1\n");
}

TEST(LivePlayDevices, FindsByExactNameFirstThenByListIndex) {
  TFakeService service({"A", std::nullopt, "B", "0", "B c"});
  struct TCase {
    const char* Argument;
    int Id;  // -1: none
  } cases[] = {
      {"B", 2},     {"B c", 4},  {"0", 3},  // a device named "0" wins over index 0
      {"1", 2},                             // list index 1 skips the unnamed device
      {"3", 4},     {"4", -1},   {"b", -1}, {"", -1}, {" 1", -1}, {"+1", -1}, {"-1", -1},
      {"99999999999999999999", -1},
  };
  for (const TCase& c : cases) {
    const std::optional<TListedDevice> found = FindDevice(service, c.Argument);
    EXPECT_EQ(found ? found->Id : -1, c.Id) << '"' << c.Argument << '"';
  }
}

}  // namespace
}  // namespace pulsimo
