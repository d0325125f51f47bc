// SPDX-License-Identifier: GPL-3.0-or-later
#include "output/system_output.h"

#include <cstdlib>
#include <vector>

#include "output/alsa/alsa_output_service.h"
#include "output/combined_output_service.h"
#include "output/jack/jack_output_service.h"
#include "output/jack/jack_server_name.h"
#include "output/synth/synth_output_service.h"

namespace pulsimo {

// Sets up the process environment for JACK and builds the program's output: synth, ALSA and JACK
// behind one combined service, with key inputs when asked for. The combined service owns the
// three, while the result keeps plain pointers to the synth and the JACK port, good only as long
// as that service lives. The variable must be set before a JACK client is opened to have an
// effect, and a value already in the environment is kept.
void PrepareOutputEnvironment() { setenv("JACK_NO_START_SERVER", "1", 0); }

TSystemOutput MakeSystemOutput(const TSystemOutputConfig& config) {
  std::vector<std::unique_ptr<IMidiOutputService>> backEnds;
  // The device list follows this order: the program's own outputs first, then the system's.
  const std::optional<TSoundFontPaths> installed = FindSoundFonts();
  TSystemOutput output;
  TJackOutputConfig jack;
  jack.ClientName = config.JackClientName;
  if (config.KeyInput) {
    output.JackKeys = std::make_unique<TKeyInput>();
    // The key input lives on the heap, so this pointer still holds after output has been moved to
    // the caller.
    jack.Keys = output.JackKeys.get();
  }
  auto jackService = std::make_unique<TJackOutputService>(jack);
  // Taken before the service is moved into the list, which changes its owner but not its address.
  TJackOutputService* jackPort = jackService.get();
  // The synth plays through the program's own JACK client, which outlives it:
  // the combined service lets its back ends go in their order.
  auto synth = std::make_unique<TSynthOutputService>(
      TSynthOutputConfig{config.SynthFonts ? config.SynthFonts : installed, config.PreloadSynth,
                         config.SynthFonts ? installed : std::nullopt, jackPort});
  TSynthOutputService* synthService = synth.get();
  backEnds.push_back(std::move(synth));
  backEnds.push_back(MakeAlsaOutputService());
  backEnds.push_back(std::move(jackService));
  output.Service = std::make_unique<TCombinedOutputService>(std::move(backEnds));
  output.Synth = synthService;
  output.Jack = jackPort;
  if (config.KeyInput) {
    output.KeyPorts.push_back({"JACK", output.JackKeys.get(), [jackPort] { return jackPort->InputSources(); },
                               [jackPort](const std::string& source) { return jackPort->ConnectInput(source); }});
    output.AlsaKeys = std::make_unique<TKeyInput>();
    output.AlsaInput = std::make_unique<TAlsaKeyInput>(*output.AlsaKeys);
    // Without ALSA only the port is left out; the key objects stay in the result.
    if (output.AlsaInput->Present()) {
      TAlsaKeyInput* alsa = output.AlsaInput.get();
      output.KeyPorts.push_back({"ALSA", output.AlsaKeys.get(), [alsa] { return alsa->Sources(); },
                                 [alsa](const std::string& source) { return alsa->Connect(source); }});
    }
  }
  // A problem with the server's name becomes a notice and does not stop the setup.
  if (std::optional<std::string> jack = JackServerNameProblem()) output.Notices.push_back(std::move(*jack));
  return output;
}

}  // namespace pulsimo
