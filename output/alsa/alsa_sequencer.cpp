// SPDX-License-Identifier: GPL-3.0-or-later
#include "output/alsa/alsa_sequencer.h"

#include <alsa/asoundlib.h>

#include "output/alsa/quiet_alsa.h"

namespace pulsimo {

// Tests for the sequencer by opening it without blocking and closing it at once, after QuietAlsa()
// silences ALSA's messages.
bool AlsaSequencerPresent() {
  QuietAlsa();
  snd_seq_t* seq = nullptr;
  if (snd_seq_open(&seq, "default", SND_SEQ_OPEN_OUTPUT, SND_SEQ_NONBLOCK) < 0) return false;
  snd_seq_close(seq);
  return true;
}

}  // namespace pulsimo
