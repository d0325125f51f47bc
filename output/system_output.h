// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "input/key_input.h"
#include "input/key_port.h"
#include "output/alsa/alsa_key_input.h"
#include "output/output_service.h"
#include "output/synth/sound_fonts.h"

namespace pulsimo {

class TJackOutputService;

// Sets what the outputs need of the process environment: JACK's library must
// never launch a server of its own, should the one the synth plays through go
// away (a user's own JACK_NO_START_SERVER stands). Call it first thing in
// main, before any thread starts, since other threads read the environment.
void PrepareOutputEnvironment();

class TSynthOutputService;

struct TSystemOutputConfig {
  // The synth's SoundFonts start loading at once on a thread of their own (the
  // window program: they load while the window is built).
  bool PreloadSynth = false;
  std::optional<TSoundFontPaths> SynthFonts;  // none: the installed ones
  // The MIDI input ports "Pulsimo:in" on JACK and the ALSA sequencer (the
  // window program; pulsimo-render --play has none).
  bool KeyInput = false;
  // The JACK client's name (a session manager's client ID under NSM).
  std::string JackClientName = "Pulsimo";
};

// The system's MIDI outputs as one service: the devices of every back end,
// one list after the other (the built-in synth "Pulsimo Synth", then ALSA
// sequencer ports, then JACK MIDI inputs), and the synth's own service at
// hand for the window program's SoundFont choice. Prints nothing, starts no
// server, and costs no noticeable time where a back end's system is missing.
struct TSystemOutput {
  // Declared first, so that they outlive the ports that hand them keys.
  std::unique_ptr<TKeyInput> JackKeys;
  std::unique_ptr<TKeyInput> AlsaKeys;
  std::unique_ptr<IMidiOutputService> Service;
  std::unique_ptr<TAlsaKeyInput> AlsaInput;
  std::vector<TKeyPort> KeyPorts;        // those that exist
  TSynthOutputService* Synth = nullptr;  // owned by Service
  TJackOutputService* Jack = nullptr;    // owned by Service
  // What the user should know of the outputs, a line each (a back end that
  // cannot be used, and why).
  std::vector<std::string> Notices;
};
TSystemOutput MakeSystemOutput(const TSystemOutputConfig& config = {});

}  // namespace pulsimo
