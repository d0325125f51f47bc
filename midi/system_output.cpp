#include "midi/system_output.h"

#include <vector>

#include "midi/alsa_output_service.h"
#include "midi/combined_output_service.h"
#include "midi/jack_output_service.h"
#include "midi/synth_output_service.h"

namespace pulsimo {

std::unique_ptr<IMidiOutputService> MakeSystemOutputService() {
  std::vector<std::unique_ptr<IMidiOutputService>> backEnds;
  // The device list follows this order: the program's own outputs first, then the system's.
  backEnds.push_back(std::make_unique<TSynthOutputService>());
  backEnds.push_back(MakeAlsaOutputService());
  backEnds.push_back(std::make_unique<TJackOutputService>());
  return std::make_unique<TCombinedOutputService>(std::move(backEnds));
}

}  // namespace pulsimo
