// SPDX-License-Identifier: GPL-3.0-or-later
#include "output/synth/synth_output_service.h"

#include <fluidsynth.h>

#include <atomic>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <exception>
#include <optional>
#include <string_view>
#include <utility>

#include "core/translation.h"
#include "output/alsa/quiet_alsa.h"
#include "output/bounded_call.h"
#include "output/synth/gs_drum_synth.h"
#include "output/synth/quiet_fluidsynth.h"

namespace pulsimo {

namespace {

// Plays the drum synth through whichever audio system can be started. A synth loaded ahead passes
// from Preloaded_ to Ready_, and Open moves it, or one it loads itself, into Synth_ for a
// FluidSynth driver or into Live_ for the JACK client. Playing_ points to it in both cases, and
// Send, Reset, Health and the kit queries go through that pointer. Close clears the pointer before
// it stops the audio. This callback serves the FluidSynth drivers: the synth fills the first two
// buffers, and further ones get silence, as they would otherwise keep what they held.
int RenderForDriver(void* data, int frames, int, float*[], int outputs, float* out[]) {
  if (outputs < 2) return FLUID_FAILED;
  static_cast<TGsDrumSynth*>(data)->RenderLive(out[0], out[1], frames);
  for (int i = 2; i < outputs; ++i) std::fill(out[i], out[i] + frames, 0.0F);
  return FLUID_OK;
}

}  // namespace

// The synth as the JACK client's audio render.
struct TSynthOutputService::TLiveRender final : IAudioRender {
  // Owned by the render, so that the two are kept together when the JACK client may still call it
  // after Close.
  std::unique_ptr<TGsDrumSynth> Synth;
  void RenderAudio(float* left, float* right, int frames) override { Synth->RenderLive(left, right, frames); }
  bool HearNow(std::span<const TShortMessage> words, int frame) override { return Synth->HearNow(words, frame); }
};

void TSynthOutputService::TDriverDeleter::operator()(fluid_audio_driver_t* driver) const {
  delete_fluid_audio_driver(driver);  // stops the audio thread first
}

TSynthOutputService::TSynthOutputService(TSynthOutputConfig config)
    : Fonts_(std::move(config.Fonts)), Fallback_(std::move(config.Fallback)), Host_(config.AudioHost) {
  // Load dereferences Fonts_, so without fonts there is nothing to start.
  if (!config.Preload || !Fonts_) return;
  try {
    // The thread reads Fonts_ and Fallback_ through this, so neither may change until the future
    // has been waited for. The result fits only an output at the synth's own rate; JACK at another
    // rate needs a second load.
    Preloaded_ = std::async(std::launch::async, [this] { return Load(TGsDrumSynth::SampleRate); });
  } catch (const std::system_error&) {
    // No thread: Open loads it.
  }
}

TSynthOutputService::~TSynthOutputService() {
  if (Preloaded_.valid()) Preloaded_.wait();
  Close();
}

// Needs Fonts_ to be set. A synth without a Problem plays Fonts_; a synth with one plays the
// fallback, and Problem says why; no synth means that neither loaded. It changes no member, as it
// may run on the preloading thread.
TSynthOutputService::TLoaded TSynthOutputService::Load(int rate) const {
  TLoaded loaded;
  try {
    loaded.Synth = std::make_unique<TGsDrumSynth>(*Fonts_, rate);
    loaded.Fonts = Fonts_;
    return loaded;
  } catch (const std::exception& e) {
    loaded.Problem = e.what();
  }
  // A fallback with the same paths is not tried, as it would only repeat the load that just
  // failed.
  if (!Fallback_ || Fallback_ == Fonts_) return loaded;
  try {
    loaded.Synth = std::make_unique<TGsDrumSynth>(*Fallback_, rate);
    loaded.Fonts = Fallback_;
  } catch (const std::exception&) {
    // Neither loads: the open fails with the user's font's reason.
  }
  return loaded;
}

void TSynthOutputService::FinishLoading() {
  if (!Preloaded_.valid()) return;
  // Waits for the thread if it is still loading. It also leaves the future invalid, so later calls
  // return at once.
  TLoaded loaded = Preloaded_.get();
  if (!loaded.Problem.empty()) FontProblem_ = loaded.Problem;
  // When nothing loaded, Fonts_ stays as it was, and Open loads again to report the reason. When
  // the fallback took over, Fonts_ becomes the fallback, so later loads do not go back to the font
  // that failed.
  if (loaded.Synth) {
    Fonts_ = loaded.Fonts;
    Ready_ = std::move(loaded.Synth);
  }
}

bool TSynthOutputService::Loading() const {
  return Preloaded_.valid() && Preloaded_.wait_for(std::chrono::seconds(0)) != std::future_status::ready;
}

std::optional<std::string> TSynthOutputService::TakeFontProblem() {
  // Tested first so that asking for the problem does not wait for a load in progress.
  if (!Loading()) FinishLoading();
  return std::exchange(FontProblem_, std::nullopt);
}

void TSynthOutputService::UseSoundFonts(std::optional<TSoundFontPaths> fonts, std::unique_ptr<TGsDrumSynth> loaded) {
  // The wait has to come before Fonts_ is assigned, because the loading thread still reads it.
  if (Preloaded_.valid()) Preloaded_.get();  // loaded for the old fonts
  Fonts_ = std::move(fonts);
  // Assigned even when loaded is null, which drops a synth made ready for the old fonts.
  Ready_ = std::move(loaded);
}

int TSynthOutputService::DeviceCount() { return Fonts_ ? 1 : 0; }

std::optional<std::string> TSynthOutputService::DeviceName(int id) {
  if (id != 0 || !Fonts_) return std::nullopt;
  return SynthDeviceName;
}

TOpenResult TSynthOutputService::Open(int id) {
  // Comes before the id is checked, so a call that fails also leaves the earlier output closed.
  Close();
  if (id != 0 || !Fonts_) return NotOpened(_("no SoundFont is installed"));
  QuietAlsa();
  static constexpr std::array<const char*, 3> Drivers = {"pulseaudio", "alsa", "jack"};
  for (const char* driver : Drivers) {
    // PulseAudio and ALSA convert the synth's rate; JACK runs at its server's,
    // and the synth renders in the program's own JACK client.
    const bool jack = std::string_view(driver) == "jack";
    int rate = TGsDrumSynth::SampleRate;
    if (jack) {
      const std::optional<int> serverRate = Host_ ? Host_->AudioRate() : std::nullopt;
      if (!serverRate) continue;
      rate = *serverRate;
    }
    FinishLoading();
    // A synth that an earlier driver failed to start is still in Synth_ and is used again if its
    // rate fits.
    if (!Synth_ && Ready_ && Ready_->Rate() == rate) Synth_ = std::move(Ready_);
    if (!Synth_ || Synth_->Rate() != rate) {
      // Frees the old synth before the next one loads, so that the two are not in memory together.
      Synth_.reset();
      TLoaded loaded = Load(rate);
      // Fonts that do not load end the attempt altogether, as the failure does not lie with the
      // driver.
      if (!loaded.Synth) return NotOpened(loaded.Problem);
      if (!loaded.Problem.empty()) FontProblem_ = loaded.Problem;
      Fonts_ = loaded.Fonts;
      Synth_ = std::move(loaded.Synth);
    }
    if (jack) {
      auto live = std::make_shared<TLiveRender>();
      live->Synth = std::move(Synth_);
      // Stays valid when live is moved into Live_, since only the ownership moves and not the
      // synth.
      TGsDrumSynth* synth = live->Synth.get();
      if (!Host_->StartAudio(*live)) {
        // The client did not take the render, so the synth goes back to Synth_ before live is
        // destroyed with the pass.
        Synth_ = std::move(live->Synth);
        continue;
      }
      Live_ = std::move(live);
      Playing_ = synth;
      Driver_ = driver;
      return Opened();
    }
    fluid_settings_t* settings = Synth_->Settings();
    // Counted in frames: a rate of 48000 gives 240, which is 5 ms.
    fluid_settings_setint(settings, "audio.period-size", rate / 200);  // 5 ms
    fluid_settings_setint(settings, "audio.periods", 2);
    fluid_settings_setstr(settings, "audio.pulseaudio.media-role", "music");
    if (fluid_settings_setstr(settings, "audio.driver", driver) != FLUID_OK) continue;
    // The driver gets a bare pointer to the synth, so Synth_ must not go before Audio_ does.
    Audio_.reset(new_fluid_audio_driver2(settings, RenderForDriver, Synth_.get()));
    if (Audio_) {
      Playing_ = Synth_.get();
      Driver_ = driver;
      return Opened();
    }
  }
  Synth_.reset();
  return NotOpened(_("no audio output could be started (PulseAudio, ALSA or JACK)"));
}

void TSynthOutputService::Close() {
  // A plain pointer with no lock: Send may read it from the step clock's thread, so this relies on
  // no tick sending during Close.
  Playing_ = nullptr;
  if (Live_) {
    // The JACK client lets go of the render once its cycles ran without it;
    // a server that stopped cycling may still call it, so it is kept.
    std::shared_ptr<TLiveRender> live = std::move(Live_);
    // The count is read only once the render has been let go; otherwise the JACK client may still
    // be using the synth.
    if (Host_->StopAudio()) {
      DroppedBefore_ += live->Synth->DroppedCount();
    } else {
      KeepForever(live);
    }
    Driver_.clear();
    return;
  }
  if (Audio_) {
    // A frozen audio server can hold the driver's close: it is given up, with
    // the synth its thread may still render from, after a short bound.
    // The call owns the driver and the synth: the synth goes after the
    // driver's audio thread has stopped, or never, when the close hangs.
    auto held = std::make_shared<THeld>();
    held->Audio = std::move(Audio_);
    held->Synth = std::move(Synth_);
    // The lambda holds its own share of held, so the driver outlives this function if the close
    // takes longer than the bound. Only the driver is deleted inside the call; the synth stays, so
    // that its count can be read afterwards.
    if (!RunBounded([held] { held->Audio.reset(); }, std::chrono::milliseconds(CloseBoundMs))) {
      KeepForever(held);
    } else if (held->Synth) {
      DroppedBefore_ += held->Synth->DroppedCount();
    }
    Driver_.clear();
    return;
  }
  if (Synth_) DroppedBefore_ += Synth_->DroppedCount();
  Synth_.reset();
  Driver_.clear();
}

void TSynthOutputService::Send(TMessageTime at, std::span<const std::uint8_t> bytes) {
  if (TGsDrumSynth* synth = Playing_) synth->Send(at, bytes);
}

TOutputHealth TSynthOutputService::Health() {
  TOutputHealth health;
  // Close moves a synth's count into DroppedBefore_, so the total carries on: 3 from closed synths
  // and 2 from the open one make 5.
  health.Dropped = DroppedBefore_ + (Playing_ ? Playing_->DroppedCount() : 0);
  // Live_ is set only after Host_ has started the render, so Host_ is not null here.
  health.Lost = Live_ && Host_->AudioLost();
  return health;
}

void TSynthOutputService::Reset() {
  if (Playing_) Playing_->SoundOff();
}

bool TSynthOutputService::KitMissing(int program) const {
  if (Playing_) return Playing_->KitMissing(program);
  if (Ready_) return Ready_->KitMissing(program);
  return false;
}

std::optional<std::string> TSynthOutputService::TakeKitNotice() {
  const int asked = Playing_ ? Playing_->MissingKitAsked() : -1;
  // Asked for 50 twice, it tells once. A -1 in between, as when the synth is closed, is remembered
  // without a text, and the next 50 is told again.
  if (asked == ToldMissing_) return std::nullopt;
  ToldMissing_ = asked;
  if (asked < 0) return std::nullopt;
  return KitNotInSoundFontText(asked);
}

std::chrono::nanoseconds TSynthOutputService::SilentFor() const {
  return Playing_ ? Playing_->SilentFor() : std::chrono::nanoseconds::max();
}

}  // namespace pulsimo
