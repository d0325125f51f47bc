// SPDX-License-Identifier: GPL-3.0-or-later
#include "output/synth/synth_output_service.h"

#include <fluidsynth.h>
#include <jack/jack.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <exception>
#include <optional>
#include <string_view>

#include "core/translation.h"
#include "output/alsa/quiet_alsa.h"
#include "output/jack/quiet_jack.h"
#include "output/synth/gs_drum_synth.h"
#include "output/synth/quiet_fluidsynth.h"

namespace pulsimo {

namespace {

// The sample rate of a JACK server that runs now; none without one. Never starts a server.
std::optional<int> RunningJackServerRate() {
  jack_client_t* client = jack_client_open("Pulsimo Synth probe", JackNoStartServer, nullptr);
  if (!client) return std::nullopt;
  const auto rate = static_cast<int>(jack_get_sample_rate(client));
  jack_client_close(client);
  return rate;
}

int RenderForDriver(void* data, int frames, int, float*[], int outputs, float* out[]) {
  if (outputs < 2) return FLUID_FAILED;
  static_cast<TGsDrumSynth*>(data)->Render(out[0], out[1], frames);
  for (int i = 2; i < outputs; ++i) std::fill(out[i], out[i] + frames, 0.0F);
  return FLUID_OK;
}

}  // namespace

void TSynthOutputService::TDriverDeleter::operator()(fluid_audio_driver_t* driver) const {
  delete_fluid_audio_driver(driver);  // stops the audio thread first
}

TSynthOutputService::TSynthOutputService(TSynthOutputConfig config) : Fonts_(std::move(config.Fonts)) {
  if (!config.Preload || !Fonts_) return;
  try {
    Preloaded_ = std::async(std::launch::async, [fonts = *Fonts_]() -> std::unique_ptr<TGsDrumSynth> {
      try {
        return std::make_unique<TGsDrumSynth>(fonts);
      } catch (const std::exception&) {
        return nullptr;  // Open tries again and fails as it would have
      }
    });
  } catch (const std::system_error&) {
    // No thread: Open loads it.
  }
}

TSynthOutputService::~TSynthOutputService() { Close(); }

void TSynthOutputService::UseSoundFonts(std::optional<TSoundFontPaths> fonts) {
  if (Preloaded_.valid()) Preloaded_.get();  // loaded for the old fonts
  Fonts_ = std::move(fonts);
}

int TSynthOutputService::DeviceCount() { return Fonts_ ? 1 : 0; }

std::optional<std::string> TSynthOutputService::DeviceName(int id) {
  if (id != 0 || !Fonts_) return std::nullopt;
  return SynthDeviceName;
}

TOpenResult TSynthOutputService::Open(int id) {
  Close();
  if (id != 0 || !Fonts_) return NotOpened(_("no SoundFont is installed"));
  QuietAlsa();
  QuietJack();
  static constexpr std::array<const char*, 3> Drivers = {"pulseaudio", "alsa", "jack"};
  for (const char* driver : Drivers) {
    // PulseAudio and ALSA convert the synth's rate; JACK runs at its server's.
    int rate = TGsDrumSynth::SampleRate;
    if (std::string_view(driver) == "jack") {
      const auto serverRate = RunningJackServerRate();
      if (!serverRate) continue;
      rate = *serverRate;
    }
    if (!Synth_ && Preloaded_.valid()) {
      Synth_ = Preloaded_.get();
      if (Synth_ && Synth_->Rate() != rate) Synth_.reset();
    }
    if (!Synth_ || Synth_->Rate() != rate) {
      Synth_.reset();
      try {
        Synth_ = std::make_unique<TGsDrumSynth>(*Fonts_, rate);
      } catch (const std::exception& e) {
        return NotOpened(e.what());
      }
    }
    fluid_settings_t* settings = Synth_->Settings();
    fluid_settings_setint(settings, "audio.period-size", rate / 200);  // 5 ms
    fluid_settings_setint(settings, "audio.periods", 2);
    fluid_settings_setstr(settings, "audio.jack.id", SynthDeviceName);
    fluid_settings_setint(settings, "audio.jack.autoconnect", 1);
    fluid_settings_setstr(settings, "audio.pulseaudio.media-role", "music");
    if (fluid_settings_setstr(settings, "audio.driver", driver) != FLUID_OK) continue;
    Audio_.reset(new_fluid_audio_driver2(settings, RenderForDriver, Synth_.get()));
    if (Audio_) {
      Driver_ = driver;
      return Opened();
    }
  }
  Synth_.reset();
  return NotOpened(_("no audio output could be started (PulseAudio, ALSA or JACK)"));
}

void TSynthOutputService::Close() {
  Audio_.reset();
  if (Synth_) DroppedBefore_ += Synth_->DroppedCount();
  Synth_.reset();
  Driver_.clear();
}

void TSynthOutputService::Send(TMessageTime at, std::span<const std::uint8_t> bytes) {
  if (Synth_) Synth_->Send(at, bytes);
}

TOutputHealth TSynthOutputService::Health() {
  TOutputHealth health;
  health.Dropped = DroppedBefore_ + (Synth_ ? Synth_->DroppedCount() : 0);
  return health;
}

void TSynthOutputService::Reset() {
  if (Synth_) Synth_->SoundOff();
}

}  // namespace pulsimo
