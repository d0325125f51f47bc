// SPDX-License-Identifier: GPL-3.0-or-later
#include "tools/live_play.h"

#include <pthread.h>
#include <signal.h>

#include <atomic>
#include <chrono>
#include <ctime>
#include <thread>
#include <vector>

#include "core/drum_pattern.h"
#include "device_choice/device_choice.h"
#include "files/pattern_file.h"
#include "midi/gs_messages.h"
#include "midi/xg_messages.h"
#include "output/jack/jack_output_service.h"
#include "output/output_port.h"
#include "output/output_texts.h"
#include "output/synth/synth_output_service.h"
#include "output/system_output.h"
#include "render/render_session.h"
#include "sequencer/precise_step_clock.h"
#include "sequencer/step_sequencer.h"
#include "sequencer/transport.h"
#include "tools/console_boxes.h"

namespace pulsimo {

void PrintDevices(TMidiPort& port, std::ostream& out) {
  const std::vector<TListedDevice> devices = port.ListDevices();
  for (std::size_t i = 0; i < devices.size(); ++i) out << i << ' ' << devices[i].Name << '\n';
}

std::optional<TListedDevice> FindDevice(TMidiPort& port, const std::string& device) {
  const std::vector<TListedDevice> devices = port.ListDevices();
  for (const TListedDevice& d : devices)
    if (d.Name == device) return d;
  if (device.empty() || device.size() > 9 || device.find_first_not_of("0123456789") != std::string::npos)
    return std::nullopt;
  const std::size_t index = std::stoul(device);
  if (index >= devices.size()) return std::nullopt;
  return devices[index];
}

namespace {

using namespace std::chrono_literals;

class TNoTransportView : public ITransportView {
 public:
  void SetDeviceChoiceEnabled(bool) override {}
  void SetPlayEnabled(bool) override {}
  void SetStepIntervalText(const std::string&) override {}
};

// A step clock that lets exactly Limit ticks through, runs last at the grid
// point after them (the last step's whole interval is over), and then marks
// itself done; the tick takes no lock for it.
class TCountedStepClock : public IStepClock {
 public:
  TCountedStepClock(IStepClock& clock, std::uint64_t limit, TStepTick last)
      : Clock(clock), Limit(limit), Last(std::move(last)) {}

  using IStepClock::Start;
  bool Start(const TStepGrid& grid, TStepTick tick, TBetweenTicks between) override {
    return Clock.Start(
        grid,
        [this, tick = std::move(tick)](TMessageTime at) {
          const std::uint64_t done = Ticks.load(std::memory_order_relaxed);
          if (done > Limit) return;
          if (done < Limit)
            tick(at);
          else
            Last(at);
          Ticks.store(done + 1, std::memory_order_release);
        },
        std::move(between));
  }
  bool Follow(TStepSchedule schedule, TScheduledTick tick, TBetweenTicks between, bool lateGoes = false) override {
    return Clock.Follow(
        std::move(schedule),
        [this, tick = std::move(tick)](const TScheduledStep& step) {
          const std::uint64_t done = Ticks.load(std::memory_order_relaxed);
          if (done > Limit) return;
          if (done < Limit)
            tick(step);
          else
            Last(step.At);
          Ticks.store(done + 1, std::memory_order_release);
        },
        std::move(between), lateGoes);
  }
  void SetLead(std::chrono::nanoseconds lead) override { Clock.SetLead(lead); }
  void Stop() override { Clock.Stop(); }
  void Wake() override { Clock.Wake(); }
  bool Done() const { return Ticks.load(std::memory_order_acquire) > Limit; }

 private:
  IStepClock& Clock;
  const std::uint64_t Limit;
  const TStepTick Last;
  std::atomic<std::uint64_t> Ticks{0};  // written by the clock's thread only
};

// How long the sound of the last step may ring before All Sound Off: the
// built-in synth until it is silent, a device two seconds.
constexpr auto SynthTailBound = std::chrono::seconds(10);
constexpr auto DeviceTail = std::chrono::seconds(2);

}  // namespace

int RunListDevices(std::ostream& out, std::ostream& err) {
  try {
    TSystemOutput system = MakeSystemOutput();
    for (const std::string& notice : system.Notices) err << notice << '\n';
    TMidiPort port(*system.Service);
    PrintDevices(port, out);
    out.flush();
  } catch (const std::exception& e) {
    err << e.what() << '\n';
    return 1;
  }
  return out ? 0 : 1;
}

std::optional<TListedDevice> OpenNamedDevice(TMidiPort& port, const std::string& name, IMessageBoxes& boxes) {
  const std::optional<TListedDevice> device = FindDevice(port, name);
  // The device and the reason, and where the devices are listed.
  const std::string listed = _("pulsimo-render --list-devices lists the devices");
  if (!device) {
    boxes.ShowMessage(CannotOpenNamedDeviceText(name, NotOpened(_("there is no such device"))) + "\n" + listed);
    return std::nullopt;
  }
  if (const TOpenResult opened = port.Open(device->Id); !opened) {
    boxes.ShowMessage(CannotOpenNamedDeviceText(device->Name, opened) + "\n" + listed);
    return std::nullopt;
  }
  return device;
}

int RunLivePlay(const TLivePlayOptions& options, std::ostream& err) {
  // Ctrl-C, SIGTERM, SIGHUP (the terminal went) and SIGQUIT are taken by this
  // thread alone, between steps, so the stop is always the orderly one. Every thread started from here on (the
  // back ends' and the step clock's) inherits the mask.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) sigaddset(&stopSignals, signal);
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

  TConsoleBoxes boxes(err);
  TDrumPattern pattern;
  pattern.SetVolume(options.Volume);
  if (!OpenPattern(pattern, options.PatternFile, boxes)) return 1;
  // As the offline rendering: a tempo that gives no step clock is a file that cannot be played.
  const std::optional<std::uint32_t> interval = PatternStepInterval(pattern);
  if (!interval || *interval > MaxStepIntervalMs) {
    boxes.ShowMessage(CannotOpenFileText());
    return 1;
  }

  // One device, named by the user: no choice to remember, no retry on another.
  TSystemOutput system = MakeSystemOutput({.SynthFonts = options.SoundFonts});
  for (const std::string& notice : system.Notices) err << notice << '\n';
  TMidiPort port(*system.Service);
  port.SetChangedOnly(options.ChangedOnly);
  const std::optional<TListedDevice> device = OpenNamedDevice(port, options.Device, boxes);
  if (!device) return 1;
  // A SoundFont of the user's that FluidSynth refused is told, as the WAV
  // export tells it, rather than played around with the installed ones.
  if (system.Synth && device->Name == SynthDeviceName)
    if (const std::optional<std::string> problem = system.Synth->TakeFontProblem()) {
      port.Close();
      boxes.ShowMessage(*problem);
      return 1;
    }
  port.Send(TMessageClock::now(), ModuleReset(pattern.Module()));
  std::this_thread::sleep_for(std::chrono::milliseconds(AfterResetWaitMs));

  TStepSequencer sequencer(pattern, port);
  TPreciseStepClock clock;
  // The last step's note-offs on the grid point after it, on the clock's thread.
  TCountedStepClock counted(clock, options.Ticks, [&sequencer](TMessageTime at) { sequencer.Release(at); });
  TNoTransportView view;
  int exitStatus = 0;
  const timespec poll{0, 10'000'000};  // how often the end of the steps and the output are checked
  // Waits for a stop signal while done() does not hold, at most until; false once one came.
  const auto waitUnless = [&](auto done, TMessageTime until) {
    while (exitStatus == 0 && !done() && TMessageClock::now() < until) {
      const int signal = sigtimedwait(&stopSignals, nullptr, &poll);
      if (signal > 0) exitStatus = 128 + signal;
      if (port.Health().Lost) {
        boxes.ShowMessage(DeviceLostText());
        exitStatus = 1;
      }
    }
    return exitStatus == 0;
  };
  {
    TTransport transport(pattern, sequencer, port.Sender(), counted, view, boxes);
    ITransportSource* followed = options.FollowTransport ? system.Jack : nullptr;
    if (followed) waitUnless([&] { return followed->WindowPosition().Known; }, TMessageClock::now() + 1s);
    if (followed && exitStatus == 0 && !followed->WindowPosition().Known) {
      boxes.ShowMessage(_("--follow-transport needs a running JACK server"));
      exitStatus = 1;
    }
    const auto rolling = [&] { return followed->WindowPosition().Rolling; };
    // Following: play starts once the transport rolls.
    if (followed && exitStatus == 0) {
      transport.Follow(followed);
      waitUnless(rolling, TMessageTime::max());
    }
    if (options.Ticks > 0 && exitStatus == 0) {
      // A JACK device's steps lie on the server's frames.
      if (system.Jack && system.Jack->HoldsDevice()) transport.PlayOnFrames(system.Jack);
      transport.Play();
      if (!transport.Running()) exitStatus = 1;  // no thread for the clock
      // The steps (or the transport's roll), then the last one's sound rings
      // out, unless a stop signal silences it at once.
      const auto over = [&] { return counted.Done() || (followed && !rolling()); };
      if (waitUnless(over, TMessageTime::max())) {
        const bool synth = system.Synth && device->Name == SynthDeviceName;
        const auto silent = [&] { return synth && system.Synth->SilentFor() >= std::chrono::milliseconds(100); };
        waitUnless(silent, TMessageClock::now() + (synth ? SynthTailBound : DeviceTail));
      }
    }
    transport.Stop();  // what still sounds after a stop signal is released here
  }
  // A kit the synth's SoundFonts lack is told, as the window tells it.
  if (system.Synth)
    if (const std::optional<std::string> kit = system.Synth->TakeKitNotice()) err << *kit << '\n';
  port.SendShort(TMessageClock::now(), AllSoundOff);
  const bool jackWithoutRealTime = system.Jack && !system.Jack->ServerGone() &&
                                   !system.Jack->OutputPortName().empty() && !system.Jack->ServerRealTime();
  port.Close();
  // What the output lost or placed late is told at the end, and fails the run.
  const TOutputHealth health = port.Health();
  if (health.Dropped > 0 || health.Late > 0 || health.Xruns > 0) boxes.ShowMessage(OutputTroubleText(health));
  if (health.Late > 0 && jackWithoutRealTime)
    boxes.ShowMessage(_("The JACK server runs without real-time scheduling: start it with jackd -R for steps on time"));
  if (exitStatus == 0 && (health.Dropped > 0 || health.Late > 0 || health.Xruns > 0)) exitStatus = 1;
  return exitStatus;
}

}  // namespace pulsimo
