// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <atomic>
#include <bitset>
#include <chrono>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "core/drum_pattern.h"
#include "midi/gs_drum_part.h"
#include "midi/xg_messages.h"
#include "output/midi_output.h"
#include "output/period_anchor.h"
#include "output/synth/kit_map.h"
#include "output/synth/sound_fonts.h"
#include "output/timed_message_ring.h"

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
// Threads: Send and SoundOff come from one thread at a time (the step clock's,
// or the user-interface thread while no tick can send): they only queue the
// message in a lock-free ring, never wait and never allocate; a message the
// full ring cannot take is dropped and counted. Render runs on one thread at
// a time (the audio driver's, or the offline renderer's): it applies what is
// queued at the top of each call and alone touches FluidSynth's voices and
// the synth's state, as FluidSynth asks (its voice list is valid only on the
// thread that renders). The samples of the program's kits are loaded up
// front unless asked otherwise; another kit's load comes with its first hit.
class TGsDrumSynth : public IMidiOutput {
 public:
  static constexpr int SampleRate = 48000;  // unless an audio server runs at another
  static constexpr int EchoDelayMs = 300;
  // Five times a GS module's 24 voices, and half of FluidSynth's default: at
  // the heaviest load it halves the audio thread's work, the oldest tails
  // giving way.
  static constexpr int LivePolyphony = 128;

  // When a kit's samples are read: before playing starts, so that no hit
  // waits for them live, or with the kit's first hit, offline.
  enum class TKitLoading { Upfront, WithFirstHit };

  // Loads the SoundFonts; throws std::runtime_error when the General MIDI one
  // cannot be loaded. renderThreads above 1 renders the voices on that many
  // threads (FluidSynth's own), for offline rendering; the output is the same.
  explicit TGsDrumSynth(const TSoundFontPaths& fonts, int sampleRate = SampleRate, int renderThreads = 1,
                        TKitLoading kits = TKitLoading::Upfront, int polyphony = LivePolyphony);
  ~TGsDrumSynth() override;
  TGsDrumSynth(const TGsDrumSynth&) = delete;
  TGsDrumSynth& operator=(const TGsDrumSynth&) = delete;

  // Queues the message for the next Render; a GS Reset (any device ID) and
  // channel 10's messages are heard, the rest ignored.
  void Send(TMessageTime at, std::span<const std::uint8_t> bytes) override;
  // Every sounding note stops at the next Render (the reset of all notes).
  void SoundOff();
  // Whether the SoundFonts lack the kit of this program (0..127), which then
  // plays the standard kit; fixed from construction on, for any thread.
  bool KitMissing(int program) const {
    return program >= 0 && program < 128 && Kits_.Missing[static_cast<std::size_t>(program)];
  }
  // The program of the last kit asked for that the SoundFonts lack; -1 while
  // the kit asked for last is there. Set by the render, read on any thread.
  int MissingKitAsked() const { return MissingAsked_.load(std::memory_order_relaxed); }
  // Messages the queue could not take.
  std::uint64_t DroppedCount() const { return Dropped_.load(std::memory_order_relaxed); }

  // Applies the queued messages, then writes the next frames of the stereo
  // output, replacing what the buffers hold (offline: the caller times the
  // messages by when it renders).
  void Render(float* left, float* right, int frames);
  // The same, offline, with the reverb's and the chorus's returns written
  // apart from the dry sound and the echo (both at the hit's pan), where they
  // have buffers.
  struct TParts {
    float* Left = nullptr;
    float* Right = nullptr;
    float* EffectsLeft = nullptr;
    float* EffectsRight = nullptr;
  };
  void RenderApart(const TParts& parts, int frames);
  // The same for an audio driver, in real time: each message takes effect
  // at the frame its moment falls on, two of the driver's periods later (the
  // synth's latency, the same for every message), to the synth's 64-frame
  // block; a message that comes too late for that takes effect at once.
  void RenderLive(float* left, float* right, int frames);
  // On RenderLive's thread, before it: messages that take effect at frame of
  // the period it renders next, whatever is queued (a key heard in the
  // audio server's own cycle). False when too many wait already.
  bool HearNow(std::span<const TShortMessage> words, int frame);
  // On Render's thread, offline: back to the state of a new synth, effects'
  // lines and modulation included, so that what it renders next does not
  // depend on what it rendered before; the kits' samples stay loaded.
  void Clear();
  // On Render's thread, offline: the notes started from now on sound at no
  // gain, or again at the synth's.
  void SetSilent(bool silent);
  // On Render's thread, offline: the note's sounding voices go into their
  // release, as the synth's own note-on of the note again does to them.
  void ReleaseNote(int note);
  // The kit a program plays (an index of the kits found), for any thread.
  int KitOf(int program) const { return Kits_.KitOfProgram[static_cast<std::size_t>(program & 0x7F)]; }
  // On Render's thread.
  int ActiveVoiceCount() const;
  // How long RenderLive's output has been silent (below -80 dBFS); from any thread.
  std::chrono::nanoseconds SilentFor() const;
  int Rate() const { return Rate_; }

  // The FluidSynth settings the synth was made with, for an audio driver.
  struct _fluid_hashtable_t* Settings() const {
    return Settings_.get();
  }

 private:
  // What an internal channel pair's generators hold; a hit reuses a pair
  // only when this is equal or the pair is silent. The pan is each voice's
  // own, so a note struck again at another pan (a random one included) is on
  // the same pair and releases the last, as on a module's drum channel.
  struct THitSettings {
    int Kit = -1;  // index into Kits_.Kits
    int Note = -1;
    TDrumParams Params{};  // Panpot at NeutralPanpot, whatever the hit's
    TXgExtras Xg = XgExtrasAsTheyStand;
    bool operator==(const THitSettings&) const = default;
  };
  static constexpr int NeutralPanpot = 64;
  struct TSlot {
    THitSettings Settings;
    std::uint64_t LastHit = 0;  // 0: never used
  };

  void Apply(std::span<const std::uint8_t> bytes);
  void RenderFrames(TParts parts, int frames);
  void ApplyQueued();
  void TellVolume(int value);
  void NoteOn(int note, int velocity);
  void NoteOff(int note);
  void ResetToGsDefaults();
  int ChooseSlot(const THitSettings& wanted);
  void ApplySettings(int slot, const THitSettings& settings);
  void StopExclusiveGroup(int note);
  // A GS drum sounds mono at its panpot: each voice of the note just started
  // on channel, a stereo sample pair's two included, takes pan as its own
  // position instead of adding it to the SoundFont's.
  // An XG attack or decay of the hit, where it is not as it stands, goes
  // into the new voices' volume envelope.
  void PlaceNewVoices(int channel, int note, float pan, const TXgExtras& xg = XgExtrasAsTheyStand);
  void MarkBusyChannels();

  // Every channel a drum channel with no send of its own; and the standard kit on each.
  void PrepareChannels(bool selectKits = true);

  struct TFluidDeleter {
    void operator()(struct _fluid_hashtable_t* settings) const;
    void operator()(struct _fluid_synth_t* synth) const;
  };

  const int Rate_;
  const int Polyphony_;
  // The synth goes before its settings.
  std::unique_ptr<struct _fluid_hashtable_t, TFluidDeleter> Settings_;
  std::unique_ptr<struct _fluid_synth_t, TFluidDeleter> Synth_;

  // From the senders to Render.
  static constexpr std::size_t QueueBytes = 1 << 16;
  TTimedMessageRing Queue_{QueueBytes};
  std::atomic<std::uint64_t> Dropped_{0};
  std::atomic<int> MissingAsked_{-1};  // written by the render only

  // Render's thread only (the constructor's before it renders).
  TKitMap Kits_;  // the kits found in the SoundFonts
  int GeneralMidi_ = -1;
  TKitLoading Loading_;
  std::vector<bool> Pinned_;  // by kit: its samples stay loaded through a Clear
  TGsDrumPart Part_;          // the kit, volume and drum parameters the messages set
  int Volume_ = 100;          // what the channels were told
  std::vector<TSlot> Slots_;
  std::uint64_t HitCount_ = 0;
  std::bitset<256> BusyChannels_;
  std::bitset<128> CutNow_;                        // the pairs the note-on being played cut
  std::vector<struct _fluid_voice_t*> VoiceList_;  // scratch, sized once
  std::vector<std::uint8_t> Message_;              // scratch, sized once
  std::vector<float> EchoSendLeft_, EchoSendRight_;
  std::vector<float> EchoLineLeft_, EchoLineRight_;
  std::size_t EchoPosition_ = 0;
  // RenderLive's clock: the messages' moments onto the frames rendered live,
  // those frames, and the latency in ns (two of the driver's periods).
  TPeriodAnchor Anchor_;
  std::int64_t LiveFrames_ = 0;
  // Frames rendered live, and the end of the last one that sounded: written by the render only.
  std::atomic<std::int64_t> Rendered_{0};
  std::atomic<std::int64_t> SoundedUntil_{0};
  double LatencyNs_ = 0;
  // What HearNow was given for the next period, in order of frames.
  struct TNow {
    int Frame = 0;
    TShortMessage Word = 0;
  };
  std::array<TNow, 16 * MaxHitMessageCount> Now_{};  // sixteen keys' bursts, XG's the longest
  std::size_t NowCount_ = 0;
};

}  // namespace pulsimo
