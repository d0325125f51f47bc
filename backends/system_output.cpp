#include "backends/system_output.h"

#include <vector>

#include "backends/alsa_output_service.h"
#include "backends/combined_output_service.h"
#include "backends/jack_output_service.h"
#include "synth/synth_output_service.h"

namespace pulsimo {

std::unique_ptr<IMidiOutputService> MakeSystemOutputService(bool preloadSynth) {
  std::vector<std::unique_ptr<IMidiOutputService>> backEnds;
  // The device list follows this order: the program's own outputs first, then the system's.
  backEnds.push_back(std::make_unique<TSynthOutputService>(FindSoundFonts(), preloadSynth));
  backEnds.push_back(MakeAlsaOutputService());
  backEnds.push_back(std::make_unique<TJackOutputService>());
  return std::make_unique<TCombinedOutputService>(std::move(backEnds));
}

}  // namespace pulsimo
