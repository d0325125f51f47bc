// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>
#include <span>

#include "midi/short_message.h"

namespace pulsimo {

// Live stereo audio rendered on an audio server's thread: no lock, no
// allocation, no wait.
class IAudioRender {
 public:
  virtual void RenderAudio(float* left, float* right, int frames) = 0;
  // A key's messages (short message words), to sound at frame of the
  // period rendered next; on the render's thread, before that RenderAudio.
  // False where the render takes none.
  virtual bool HearNow(std::span<const TShortMessage> words, int frame) {
    (void)words, (void)frame;
    return false;
  }

 protected:
  ~IAudioRender() = default;
};

// An audio server's client that renders audio through ports of its own in
// its own cycle: the program's JACK client, so that the built-in synth adds
// no client of its own.
//
// Threads: the user-interface thread, while no tick can send.
class IAudioHost {
 public:
  virtual ~IAudioHost() = default;
  // The server's sample rate, joining it first; none without a server.
  virtual std::optional<int> AudioRate() = 0;
  // Registers the audio ports "left" and "right", connects them to the
  // system's playback and calls render in every cycle from then on; false
  // when there is no server or the ports cannot be made.
  virtual bool StartAudio(IAudioRender& render) = 0;
  // Stops calling the render and takes the ports away. False when the
  // server went away or stopped cycling before the render was seen to be
  // left: it may still be running, so it must be kept for the rest of the run.
  virtual bool StopAudio() = 0;
  // Whether the server the audio plays through went away since StartAudio.
  virtual bool AudioLost() const = 0;
};

}  // namespace pulsimo
