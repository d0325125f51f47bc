// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QWidget>
#include <memory>
#include <string>

#include "output/synth/gs_drum_synth.h"
#include "output/synth/sound_fonts.h"

namespace pulsimo {

// The synth loaded for a SoundFont the user chose, or why it could not be.
struct TSoundFontLoad {
  std::unique_ptr<TGsDrumSynth> Synth;  // none: Problem says why, or it was cancelled
  std::string Problem;
  bool Cancelled = false;
};

// Loads the synth for fonts on a thread of its own, so that the window never
// blocks; a load that takes more than half a second shows a dialog whose
// Cancel gives up waiting (the load ends on its own and is thrown away).
TSoundFontLoad LoadSoundFontWithProgress(QWidget* parent, const TSoundFontPaths& fonts);

}  // namespace pulsimo
