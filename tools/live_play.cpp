#include "tools/live_play.h"

#include <pthread.h>
#include <signal.h>
#include <stdlib.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <ctime>
#include <system_error>
#include <thread>
#include <vector>

#include "core/drum_pattern.h"
#include "core/message_boxes.h"
#include "files/pattern_file.h"
#include "midi/midi_port.h"
#include "midi/system_output.h"
#include "sequencer/precise_step_timer.h"
#include "sequencer/step_tick.h"
#include "sequencer/transport.h"
#include "tools/render_session.h"

namespace pulsimo {

std::vector<TListedDevice> ListedDevices(IMidiOutputService& service) {
  std::vector<TListedDevice> devices;
  const int n = service.DeviceCount();
  for (int id = 0; id < n; ++id)
    if (std::optional<std::string> name = service.DeviceName(id)) devices.push_back({id, std::move(*name)});
  return devices;
}

void PrintDevices(IMidiOutputService& service, std::ostream& out) {
  const std::vector<TListedDevice> devices = ListedDevices(service);
  for (std::size_t i = 0; i < devices.size(); ++i) out << i << ' ' << devices[i].Name << '\n';
}

std::optional<TListedDevice> FindDevice(IMidiOutputService& service, const std::string& device) {
  const std::vector<TListedDevice> devices = ListedDevices(service);
  for (const TListedDevice& d : devices)
    if (d.Name == device) return d;
  if (device.empty() || device.size() > 9 || device.find_first_not_of("0123456789") != std::string::npos)
    return std::nullopt;
  const std::size_t index = std::stoul(device);
  if (index >= devices.size()) return std::nullopt;
  return devices[index];
}

namespace {

// The service as a list of one entry, the chosen device, so that the port's
// start-up opens that device or none: its fallback to the next device finds
// nothing. The device is found again by name at every listing, since a back
// end's numbering may change between listings.
class TChosenDevice : public IMidiOutputService {
 public:
  TChosenDevice(IMidiOutputService& service, TListedDevice device) : Service(service), Device(std::move(device)) {}

  int DeviceCount() override {
    const int n = Service.DeviceCount();
    if (Device.Id < n && Service.DeviceName(Device.Id) == Device.Name) return 1;
    Device.Id = -1;
    for (const TListedDevice& d : ListedDevices(Service))
      if (d.Name == Device.Name) {
        Device.Id = d.Id;
        break;
      }
    return 1;
  }
  std::optional<std::string> DeviceName(int id) override {
    if (id != 0) return std::nullopt;
    return Device.Name;
  }
  bool Open(int id) override { return id == 0 && Device.Id >= 0 && Service.Open(Device.Id); }
  void Close() override { Service.Close(); }
  void SendShort(TShortMessage word) override { Service.SendShort(word); }
  void SendLong(std::span<const std::uint8_t> bytes) override { Service.SendLong(bytes); }
  void Reset() override { Service.Reset(); }

 private:
  IMidiOutputService& Service;
  TListedDevice Device;
};

// The boxes of a command-line tool: both kinds of text go to standard error.
class TErrorStreamBoxes : public IMessageBoxes {
 public:
  explicit TErrorStreamBoxes(std::ostream& err) : Err(err) {}
  void ShowMessage(const std::string& text) override { Err << text << '\n'; }
  void ShowError(const std::string& text) override { Err << ErrorReportText(text) << '\n'; }

 private:
  std::ostream& Err;
};

class TListOfOne : public IDeviceList {
 public:
  void Clear() override {
    Names.clear();
    Selected = -1;
  }
  void Add(const std::string& name) override { Names.push_back(name); }
  void Select(int index) override { Selected = index >= 0 && index < Count() ? index : -1; }
  int SelectedIndex() const override { return Selected; }
  std::string Text() const override { return Selected < 0 ? std::string() : Names[Selected]; }
  int Count() const override { return static_cast<int>(Names.size()); }

 private:
  std::vector<std::string> Names;
  int Selected = -1;
};

class TNoStatus : public IStatusText {
 public:
  void SetText(const std::string&) override {}
};

class TSleepingWaits : public IWaits {
 public:
  void Sleep(int milliseconds) override { std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds)); }
};

class TNoTransportView : public ITransportView {
 public:
  void SetDeviceChoiceEnabled(bool) override {}
  void SetPlayEnabled(bool) override {}
  void SetStepIntervalText(const std::string&) override {}
};

// A step clock that lets exactly Limit ticks through and then marks itself
// done; the tick takes no lock for it.
class TCountedStepTimer : public IStepTimer {
 public:
  TCountedStepTimer(IStepTimer& timer, std::uint64_t limit) : Timer(timer), Limit(limit) {}

  bool Start(std::uint32_t intervalMs, std::function<void()> tick) override {
    return Timer.Start(intervalMs, [this, tick = std::move(tick)] {
      const std::uint64_t done = Ticks.load(std::memory_order_relaxed);
      if (done >= Limit) return;
      tick();
      Ticks.store(done + 1, std::memory_order_release);
    });
  }
  void Stop() override { Timer.Stop(); }
  bool Done() const { return Ticks.load(std::memory_order_acquire) >= Limit; }

 private:
  IStepTimer& Timer;
  const std::uint64_t Limit;
  std::atomic<std::uint64_t> Ticks{0};  // written by the clock's thread only
};

// A private directory for the port's settings file, removed at the end: the
// tool must not change the window program's remembered device.
class TScratchDirectory {
 public:
  TScratchDirectory() {
    std::filesystem::path pattern = std::filesystem::temp_directory_path() / "pulsimo-play-XXXXXX";
    std::string text = pattern.string();
    if (!mkdtemp(text.data())) throw std::system_error(errno, std::generic_category(), "mkdtemp");
    Path = text;
  }
  ~TScratchDirectory() {
    std::error_code ignored;
    std::filesystem::remove_all(Path, ignored);
  }
  std::filesystem::path Path;
};

}  // namespace

int RunListDevices(std::ostream& out, std::ostream& err) {
  try {
    std::unique_ptr<IMidiOutputService> service = MakeSystemOutputService();
    PrintDevices(*service, out);
    out.flush();
  } catch (const std::exception& e) {
    err << e.what() << '\n';
    return 1;
  }
  return out ? 0 : 1;
}

int RunLivePlay(const TLivePlayOptions& options, std::ostream& err) {
  // Ctrl-C and SIGTERM are taken by this thread alone, between steps, so the
  // stop is always the orderly one. Every thread started from here on (the
  // back ends' and the step clock's) inherits the mask.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

  TErrorStreamBoxes boxes(err);
  TDrumPattern pattern;
  pattern.SetVolume(options.Volume);
  if (!OpenPattern(pattern, options.PatternFile, boxes)) return 1;
  // As the offline rendering: a tempo that gives no step clock is a file that cannot be played.
  const std::optional<std::uint32_t> interval = PatternStepInterval(pattern);
  if (!interval || *interval > MaxStepIntervalMs) {
    boxes.ShowMessage(CannotOpenFileText);
    return 1;
  }

  std::unique_ptr<IMidiOutputService> system = MakeSystemOutputService();
  const std::optional<TListedDevice> device = FindDevice(*system, options.Device);
  if (!device) {
    err << CannotOpenDeviceText << '\n';
    return 1;
  }

  TScratchDirectory scratch;
  TChosenDevice chosen(*system, *device);
  TListOfOne list;
  TNoStatus status;
  TSleepingWaits waits;
  // The port's own report of a failed open goes to err; nothing else it says applies here.
  TMidiPort port(chosen, list, status, boxes, waits, scratch.Path / "pulsimo.ini");
  port.OpenOutput();
  if (!port.HoldsDevice()) return 1;

  TStepSequencer sequencer(pattern, port);
  TPreciseStepTimer clock;
  TCountedStepTimer counted(clock, options.Ticks);
  TNoTransportView view;
  int exitStatus = 0;
  {
    TTransport transport(pattern, sequencer, counted, view, boxes);
    if (options.Ticks > 0) {
      transport.BitBtn2Click();
      if (!transport.Running()) exitStatus = 1;  // no thread for the clock
      const timespec poll{0, 10'000'000};  // how often the end of the steps is checked
      while (exitStatus == 0 && !counted.Done()) {
        const int signal = sigtimedwait(&stopSignals, nullptr, &poll);
        if (signal == SIGINT || signal == SIGTERM) exitStatus = 128 + signal;
      }
    }
    transport.BitBtn1Click();
  }
  try {
    port.CloseOutput();  // All Sound Off, close
  } catch (const std::exception&) {
    // Only the scratch settings file failed to be written; nothing of the user's is lost.
  }
  return exitStatus;
}

}  // namespace pulsimo
