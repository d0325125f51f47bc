// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <future>
#include <memory>
#include <optional>
#include <string>

#include "output/output_service.h"
#include "output/synth/sound_fonts.h"

struct _fluid_audio_driver_t;

namespace pulsimo {

class TGsDrumSynth;

inline constexpr const char* SynthDeviceName = "Pulsimo Synth";

// The built-in synth as an output service with one device, "Pulsimo Synth",
// listed only when a SoundFont is found. Open loads the synth and starts the
// audio output, trying PulseAudio (PipeWire serves it too), then ALSA, then a
// running JACK server (never starting one), at a period of about 5 ms; it
// fails, quickly, when none of them opens.
//
// Threads: Open, Close, Reset and Health on the user-interface thread, never
// while a tick can send (the port's rule). Send also comes from the step
// clock's thread; it only queues the message for the synth's render, which
// runs on the audio driver's thread between Open and Close.
struct TSynthOutputConfig {
  std::optional<TSoundFontPaths> Fonts;  // none: no device
  // The synth and its SoundFonts start loading at once on a thread of their
  // own, so that the first Open waits only for what remains.
  bool Preload = false;
};

class TSynthOutputService : public IMidiOutputService {
 public:
  explicit TSynthOutputService(TSynthOutputConfig config);
  ~TSynthOutputService() override;

  int DeviceCount() override;
  std::optional<std::string> DeviceName(int id) override;
  // The SoundFonts it plays; none when none is installed.
  const std::optional<TSoundFontPaths>& SoundFonts() const { return Fonts_; }
  TOpenResult Open(int id) override;
  void Close() override;
  void Send(TMessageTime at, std::span<const std::uint8_t> bytes) override;
  void Reset() override;
  // Messages the synth's queue could not take, over the whole run.
  TOutputHealth Health() override;

  // Plays these SoundFonts from the next Open on (none: no device). While
  // stopped, on the user-interface thread; an open synth goes on as it is.
  void UseSoundFonts(std::optional<TSoundFontPaths> fonts);

  // The audio system that Open reached: "pulseaudio", "alsa" or "jack"; empty when closed.
  const std::string& AudioDriver() const { return Driver_; }

 private:
  std::optional<TSoundFontPaths> Fonts_;
  // The synth being loaded at the synth's own rate, until the first Open takes it.
  std::future<std::unique_ptr<TGsDrumSynth>> Preloaded_;
  struct TDriverDeleter {
    void operator()(struct _fluid_audio_driver_t* driver) const;
  };
  std::unique_ptr<TGsDrumSynth> Synth_;  // while open
  // Declared after the synth: the driver's audio thread stops before the synth goes.
  std::unique_ptr<struct _fluid_audio_driver_t, TDriverDeleter> Audio_;
  std::string Driver_;
  std::uint64_t DroppedBefore_ = 0;  // by synths closed since; user-interface thread
};

}  // namespace pulsimo
