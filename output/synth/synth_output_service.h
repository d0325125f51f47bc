// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <future>
#include <memory>
#include <optional>
#include <string>

#include "output/audio_host.h"
#include "output/output_service.h"
#include "output/synth/gs_drum_synth.h"
#include "output/synth/sound_fonts.h"

struct _fluid_audio_driver_t;

namespace pulsimo {

inline constexpr const char* SynthDeviceName = "Pulsimo Synth";

// The built-in synth as an output service with one device, "Pulsimo Synth",
// listed only when a SoundFont is found. Open loads the synth and starts the
// audio output, trying PulseAudio (PipeWire serves it too), then ALSA, at a
// period of about 5 ms, then a running JACK server (never starting one),
// where the synth renders in the program's own JACK client's cycle; it
// fails, quickly, when none of them opens.
//
// Threads: Open, Close, Reset and Health on the user-interface thread, never
// while a tick can send (the port's rule). Send also comes from the step
// clock's thread; it only queues the message for the synth's render, which
// runs on the audio driver's thread (or in the JACK client's process
// callback) between Open and Close.
struct TSynthOutputConfig {
  std::optional<TSoundFontPaths> Fonts;  // none: no device
  // The synth and its SoundFonts start loading at once on a thread of their
  // own, so that the first Open waits only for what remains.
  bool Preload = false;
  // What plays when Fonts (the user's choice) cannot be loaded: the installed
  // ones. None: the open fails instead.
  std::optional<TSoundFontPaths> Fallback = std::nullopt;
  // The program's JACK client, which renders the synth when JACK is the
  // audio system reached; none: the synth does not play through JACK.
  IAudioHost* AudioHost = nullptr;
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
  // Messages the synth's queue could not take, over the whole run; lost when
  // the JACK server its audio goes through went away.
  TOutputHealth Health() override;

  // Plays these SoundFonts from the next Open on (none: no device), with the
  // synth already loaded for them when given. While stopped, on the
  // user-interface thread; an open synth goes on as it is.
  void UseSoundFonts(std::optional<TSoundFontPaths> fonts, std::unique_ptr<TGsDrumSynth> loaded = nullptr);

  // Whether the synth is still being loaded ahead.
  bool Loading() const;
  // Once loaded: why the user's SoundFont could not be loaded, when the
  // installed ones took its place; told once, then none.
  std::optional<std::string> TakeFontProblem();

  // Whether the loaded synth's SoundFonts lack this kit program (false
  // before one is loaded).
  bool KitMissing(int program) const;
  // Once the open synth was asked for a kit its SoundFonts lack: "kit 50
  // Ethnic is not in the SoundFont; 01 Standard plays", told once for each
  // time that kit is asked for after another.
  std::optional<std::string> TakeKitNotice();

  // How long closing the audio output may take before it is given up.
  static constexpr int CloseBoundMs = 1000;

  // How long the open synth's output has been silent; very long when closed.
  std::chrono::nanoseconds SilentFor() const;

  // The audio system that Open reached: "pulseaudio", "alsa" or "jack"; empty when closed.
  const std::string& AudioDriver() const { return Driver_; }

 private:
  struct TLoaded {
    std::unique_ptr<TGsDrumSynth> Synth;
    std::optional<TSoundFontPaths> Fonts;  // what it plays
    std::string Problem;                   // why the user's fonts gave way
  };
  // What Fonts_ fails to load: the fallback's synth, and why.
  TLoaded Load(int rate) const;
  void FinishLoading();

  std::optional<TSoundFontPaths> Fonts_;
  std::optional<TSoundFontPaths> Fallback_;
  // The synth being loaded at the synth's own rate, until it is taken.
  std::future<TLoaded> Preloaded_;
  std::unique_ptr<TGsDrumSynth> Ready_;  // loaded, not yet opened
  std::optional<std::string> FontProblem_;
  struct TDriverDeleter {
    void operator()(struct _fluid_audio_driver_t* driver) const;
  };
  std::unique_ptr<TGsDrumSynth> Synth_;  // while open through FluidSynth's driver
  // Declared after the synth: the driver's audio thread stops before the synth goes.
  std::unique_ptr<struct _fluid_audio_driver_t, TDriverDeleter> Audio_;
  // While open through JACK: the synth, as the JACK client renders it.
  IAudioHost* const Host_;
  struct TLiveRender;
  std::shared_ptr<TLiveRender> Live_;
  // The synth that plays, whichever way; none when closed.
  TGsDrumSynth* Playing_ = nullptr;
  // What a closing driver holds on to, in the order it must go.
  struct THeld {
    std::unique_ptr<TGsDrumSynth> Synth;
    std::unique_ptr<struct _fluid_audio_driver_t, TDriverDeleter> Audio;
  };
  std::string Driver_;
  std::uint64_t DroppedBefore_ = 0;  // by synths closed since; user-interface thread
  int ToldMissing_ = -1;             // the kit last told of; user-interface thread
};

}  // namespace pulsimo
