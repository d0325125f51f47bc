// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <bitset>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <vector>

#include "core/drum_pattern.h"
#include "midi/midi_sink.h"
#include "output/synth/kit_map.h"
#include "output/synth/sound_fonts.h"

struct _fluid_hashtable_t;
struct _fluid_synth_t;
struct _fluid_voice_t;

namespace pulsimo {

// A GS drum part on channel 10, played by FluidSynth. FluidSynth ignores the
// GS drum-instrument NRPNs, so each sounding hit gets an internal channel of its
// own whose generators carry that hit's pitch, level, pan and sends; a later
// hit then never changes a note that still rings. The delay send feeds a
// single echo of our own, since FluidSynth has no delay effect.
//
// Threads: SendShort, SendLong and SoundOff may come from any thread (the step
// clock's and the user-interface thread); MessageLock serialises them. They
// allocate nothing and wait only for FluidSynth's own short-held API lock
// (FluidSynth takes events on one thread while another renders); the samples
// of the program's kits are loaded up front (another kit's load on its first hit). Render runs on one thread at a
// time (the audio driver's, or the offline renderer's) and alone owns the echo
// line. Messages and rendering may overlap.
class TGsDrumSynth : public IMidiSink {
 public:
  static constexpr int SampleRate = 48000;  // unless an audio server runs at another
  static constexpr int EchoDelayMs = 300;

  // Loads the SoundFonts; throws std::runtime_error when the General MIDI one
  // cannot be loaded. renderThreads above 1 renders the voices on that many
  // threads (FluidSynth's own), for offline rendering; the output is the same.
  explicit TGsDrumSynth(const TSoundFontPaths& fonts, int sampleRate = SampleRate, int renderThreads = 1);
  ~TGsDrumSynth() override;
  TGsDrumSynth(const TGsDrumSynth&) = delete;
  TGsDrumSynth& operator=(const TGsDrumSynth&) = delete;

  void SendShort(TShortMessage word) override;
  void SendLong(std::span<const std::uint8_t> bytes) override;
  // Every sounding note stops at once (the reset of all notes).
  void SoundOff();

  // Writes the next frames of the stereo output, replacing what the buffers hold.
  void Render(float* left, float* right, int frames);
  int ActiveVoiceCount() const;
  int Rate() const { return Rate_; }

  // The FluidSynth settings the synth was made with, for an audio driver.
  struct _fluid_hashtable_t* Settings() const { return Settings_.get(); }

 private:
  // What an internal channel pair's generators hold; a hit reuses a pair
  // only when this is equal or the pair is silent.
  struct THitSettings {
    int Kit = -1;  // index into Kits_.Kits
    int Note = -1;
    TDrumParams Params{};  // Panpot resolved, never 0 (random)
    bool operator==(const THitSettings&) const = default;
  };
  struct TSlot {
    THitSettings Settings;
    std::uint64_t LastHit = 0;  // 0: never used
  };

  void ControlChange(int control, int value);
  void NoteOn(int note, int velocity);
  void NoteOff(int note);
  void GsResetLocked();
  int ChooseSlot(const THitSettings& wanted);
  void ApplySettings(int slot, const THitSettings& settings);
  void StopExclusiveGroup(int note);
  // A GS drum sounds mono at its panpot: each voice of the note just started
  // on channel, a stereo sample pair's two included, takes pan as its own
  // position instead of adding it to the SoundFont's.
  void PlaceNewVoices(int channel, int note, float pan);
  void MarkBusyChannels();
  int RandomPanpot();

  void PrepareChannels(int generalMidi);

  struct TFluidDeleter {
    void operator()(struct _fluid_hashtable_t* settings) const;
    void operator()(struct _fluid_synth_t* synth) const;
  };

  const int Rate_;
  // The synth goes before its settings.
  std::unique_ptr<struct _fluid_hashtable_t, TFluidDeleter> Settings_;
  std::unique_ptr<struct _fluid_synth_t, TFluidDeleter> Synth_;

  mutable std::mutex MessageLock;
  // Guarded by MessageLock.
  TKitMap Kits_;  // the kits found in the SoundFonts
  int Program_ = 0;
  int Volume_ = 100;
  int NrpnMsb_ = -1;  // -1: no NRPN selected (none yet, or an RPN is)
  int NrpnLsb_ = -1;
  std::array<TDrumParams, 128> NoteParams_{};
  std::vector<TSlot> Slots_;
  std::uint64_t HitCount_ = 0;
  std::uint32_t RandomState_ = 0x9E3779B9U;
  std::bitset<256> BusyChannels_;
  std::vector<struct _fluid_voice_t*> VoiceList_;  // scratch, sized once

  // Render's thread only.
  std::vector<float> EchoSendLeft_, EchoSendRight_;
  std::vector<float> EchoLineLeft_, EchoLineRight_;
  std::size_t EchoPosition_ = 0;
};

}  // namespace pulsimo
