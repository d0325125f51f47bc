// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <memory>
#include <string>

#include "output/synth/gs_drum_synth.h"
#include "output/synth/sound_fonts.h"

namespace pulsimo {

// The built-in synth being loaded for SoundFonts the user chose, on a thread
// of its own, so that whoever waits may go on meanwhile. One given up on
// before it finished ends on its own and is thrown away.
//
// Threads: made, asked and taken on one thread (the user-interface thread);
// the loading thread shares only what it hands over, set before Finished.
class TSoundFontLoad {
 public:
  explicit TSoundFontLoad(const TSoundFontPaths& fonts);
  bool Finished() const;
  // Once finished: the synth loaded, or none, and then Problem says why.
  std::unique_ptr<TGsDrumSynth> TakeSynth();
  std::string Problem() const;

 private:
  struct TRun;
  std::shared_ptr<TRun> Run_;
};

}  // namespace pulsimo
