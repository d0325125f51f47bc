// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>

#include "core/message_boxes.h"
#include "output/output_port.h"
#include "output/synth/sound_fonts.h"

namespace pulsimo {

// --list-devices: one line per device the port lists, its list index, one
// blank, its name.
void PrintDevices(TMidiPort& port, std::ostream& out);

// The device a --play argument names: an exact name first, else a list index.
std::optional<TListedDevice> FindDevice(TMidiPort& port, const std::string& device);

// The device a command line names, opened through the port; none when there
// is no such device or it cannot be opened, which is then told on boxes with
// where the devices are listed.
std::optional<TListedDevice> OpenNamedDevice(TMidiPort& port, const std::string& device, IMessageBoxes& boxes);

struct TLivePlayOptions {
  std::string Device;        // exact name or list index
  std::uint64_t Ticks = 16;  // steps to play
  int Volume = 100;          // the channel volume (pattern files hold none)
  std::filesystem::path PatternFile;
  std::optional<TSoundFontPaths> SoundFonts;  // the built-in synth's; none: the installed ones
  bool ChangedOnly = false;                   // only the values that changed before each hit
  // Starts once the JACK transport rolls, steps where it puts them, and ends
  // when it stops (or after Ticks).
  bool FollowTransport = false;
};

// --list-devices on the system's devices. Exit status; a failure's text goes to err.
int RunListDevices(std::ostream& out, std::ostream& err);

// --play: opens the device through the output port (GS Reset), plays the
// steps in real time on the step clock at the file's tempo (or, following,
// where the JACK transport puts them, from when it rolls until it stops:
// without a JACK server that is told, exit status 1), stops, sends All
// Sound Off and closes. SIGINT, SIGTERM, SIGHUP and SIGQUIT end playback the
// same way early (exit status 128 + the signal). A device that goes away
// (its server or its port) ends playback with DeviceLostText(), exit status 1.
// Messages the output dropped, placed late or lost in an overrun are told at
// the end (OutputTroubleText); a dropped message or an overrun gives exit
// status 1. A device that cannot be opened: CannotOpenDeviceText() on err, exit
// status 1. A pattern that cannot be read, or whose tempo gives no step clock:
// CannotOpenFileText(), exit status 1. Blocks the stop signals in the calling
// thread: call it before any other thread starts.
int RunLivePlay(const TLivePlayOptions& options, std::ostream& err);

}  // namespace pulsimo
