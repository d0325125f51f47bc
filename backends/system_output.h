#pragma once

#include <memory>

#include "midi/midi_output_service.h"

namespace pulsimo {

// The system's MIDI outputs as one service: the devices of every back end,
// one list after the other (the built-in synth "Pulsimo Synth", then ALSA
// sequencer ports, then JACK MIDI inputs).
// Prints nothing, starts no server, and costs no noticeable time where a
// back end's system is missing. With preloadSynth the synth's SoundFonts
// start loading at once on a thread of their own (the window program: they
// load while the window is built).
std::unique_ptr<IMidiOutputService> MakeSystemOutputService(bool preloadSynth = false);

}  // namespace pulsimo
