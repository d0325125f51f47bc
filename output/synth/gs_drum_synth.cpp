// SPDX-License-Identifier: GPL-3.0-or-later
#include "output/synth/gs_drum_synth.h"

#include <fluidsynth.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <stdexcept>

#include "core/default_drum_params.h"
#include "core/drum_lists.h"
#include "core/translation.h"
#include "midi/gs_messages.h"
#include "output/synth/kit_map.h"
#include "output/synth/quiet_fluidsynth.h"
#include "output/synth/sound_font_check.h"

namespace pulsimo {

namespace {

// Below -80 dBFS a sound counts as gone.
constexpr float SilenceLevel = 1e-4F;

constexpr int ChannelCount = 256;  // FluidSynth's limit
constexpr int RenderBlockFrames = 1024;
constexpr int DrumBank = 128;

// How deep a drum's sends go, as on a GS module (Roland's GS format and the
// SC-88 owner's manual): a drum instrument's reverb, chorus or delay send
// level scales the part's own send level, so the effect gets
//   part send / 127 x instrument send / 127
// of the dry sound, and the effect's return is its level / 127. At power-on
// (and after GS Reset) a part's reverb send is 40 and every effect's level
// is 64. The program sends no part send levels. A GS part's chorus and delay
// sends start at 0, which would silence the drum's own chorus and delay
// sends, so those two are taken at 40 as well, as the reverb's.
// A GS effect at level 127 gives back what it was sent; FluidSynth's, at its
// level 1, gives back 12.5 times the energy for the reverb and 28 times for
// the chorus (measured with this program's settings on a snare), so their
// levels are scaled down by the square roots of those.
constexpr float PartSendLevel = 40.0F / 127.0F;
constexpr float EffectReturnLevel = 64.0F / 127.0F;
constexpr float ReverbSendScale = 1000.0F * PartSendLevel;  // FluidSynth's 0.1 % units at send 127
constexpr float ChorusSendScale = 1000.0F * PartSendLevel;
constexpr float ReverbLevel = EffectReturnLevel * 0.2834F;  // 1 / sqrt(12.45)
constexpr float ChorusLevel = EffectReturnLevel * 0.1889F;  // 1 / sqrt(28.03)
// The echo's gain goes through the square law of AttenuationOf, as the TVA
// level does: sqrt(40 / 127 x 64 / 127) there is 40 / 127 x 64 / 127 in amplitude.
constexpr float EchoSendScale = 0.3984F;
constexpr float SilentAttenuation = 1440.0F;  // centibels: FluidSynth's maximum
// Eight hits on every step at tempo 999 just reach full scale.
constexpr float Gain = 0.4F;
// The voices a clean synth starts from nothing: a hit takes a few (a stereo
// pair, and its echo's).
constexpr int ClearedVoices = 16;

// A level 0..127 as FluidSynth attenuation, on the same square law as MIDI volume.
float AttenuationOf(float gain) {
  if (gain <= 0.0F) return SilentAttenuation;
  return std::min(SilentAttenuation, -400.0F * std::log10(gain));
}

// A GS panpot 1..127 (64 the middle) as FluidSynth's pan, -500 hard left to 500 hard right.
float PanOf(int panpot) { return static_cast<float>(PanFromCentre(panpot)) * 500.0F / 63.0F; }

float SendOf(int value, float scale) {
  // 0 must be dry even where the SoundFont gives the instrument a send of its own.
  return value <= 0 ? -1000.0F : static_cast<float>(value) / 127.0F * scale;
}

// XG's five beyond the six, each an offset from 64.
constexpr int XgAsItStands = 64;
// Fine pitch: 64 steps a semitone each way, as the module's resolution.
float XgFineCents(int value) { return static_cast<float>(value - XgAsItStands) * 100.0F / 64.0F; }
// Cutoff: 60 cents a step, so 0 lowers the filter by more than three octaves.
float XgCutoffCents(int value) { return static_cast<float>(value - XgAsItStands) * 60.0F; }
// Resonance: 3 cB a step (up to 19 dB); below 64 there is none to take away.
float XgResonanceCentibels(int value) { return static_cast<float>(std::max(0, value - XgAsItStands)) * 3.0F; }
// Attack above 64: from a millisecond, doubling every eight steps (127: about 0.24 s).
double XgAttackSeconds(int value) { return 0.001 * std::exp2(static_cast<double>(value - XgAsItStands) / 8.0); }
// Decay below 64: to silence in 50 ms at 0, doubling every eight steps (20: 0.28 s, 63: 11 s).
double XgDecaySeconds(int value) { return 0.05 * std::exp2(static_cast<double>(value) / 8.0); }
float TimecentsOf(double seconds) { return static_cast<float>(1200.0 * std::log2(seconds)); }

}  // namespace

void TGsDrumSynth::TFluidDeleter::operator()(fluid_settings_t* settings) const { delete_fluid_settings(settings); }
void TGsDrumSynth::TFluidDeleter::operator()(fluid_synth_t* synth) const { delete_fluid_synth(synth); }

namespace {

// The synth's settings: its rate, channels and voices, and effects like a GS module's.
fluid_settings_t* MakeSettings(int rate, int renderThreads, int polyphony) {
  fluid_settings_t* settings = new_fluid_settings();
  if (!settings) throw std::runtime_error(_("FluidSynth's settings cannot be made"));
  fluid_settings_setnum(settings, "synth.sample-rate", rate);
  fluid_settings_setint(settings, "synth.midi-channels", ChannelCount);
  fluid_settings_setint(settings, "synth.polyphony", polyphony);
  // Group 0 is the dry mix, group 1 the echo send.
  fluid_settings_setint(settings, "synth.audio-channels", 2);
  fluid_settings_setint(settings, "synth.audio-groups", 2);
  fluid_settings_setint(settings, "synth.dynamic-sample-loading", 1);
  fluid_settings_setint(settings, "synth.lock-memory", 0);
  // A hall like the GS default reverb.
  fluid_settings_setnum(settings, "synth.reverb.room-size", 0.7);
  fluid_settings_setnum(settings, "synth.reverb.damp", 0.3);
  fluid_settings_setnum(settings, "synth.reverb.width", 1.0);
  fluid_settings_setnum(settings, "synth.reverb.level", ReverbLevel);
  fluid_settings_setnum(settings, "synth.chorus.level", ChorusLevel);
  fluid_settings_setnum(settings, "synth.gain", Gain);
  fluid_settings_setint(settings, "synth.cpu-cores", std::max(1, renderThreads));
  return settings;
}

}  // namespace

TGsDrumSynth::TGsDrumSynth(const TSoundFontPaths& fonts, int sampleRate, int renderThreads, TKitLoading kits,
                           int polyphony)
    : Rate_(sampleRate), Polyphony_(polyphony), Loading_(kits) {
  QuietFluidSynth();
  // A font is checked before FluidSynth reads it, so that a sparse or broken
  // file is refused before it can take memory or time.
  if (const std::optional<std::string> problem = SoundFontProblem(fonts.GeneralMidi))
    throw std::runtime_error(CannotUseSoundFontText(fonts.GeneralMidi, *problem));

  Settings_.reset(MakeSettings(Rate_, renderThreads, Polyphony_));
  Synth_.reset(new_fluid_synth(Settings_.get()));
  if (!Synth_.get()) throw std::runtime_error(_("FluidSynth cannot start"));
  TFluidErrors errors;
  const int generalMidi = fluid_synth_sfload(Synth_.get(), fonts.GeneralMidi.c_str(), 0);
  if (generalMidi == FLUID_FAILED)
    throw std::runtime_error(CannotUseSoundFontText(
        fonts.GeneralMidi, errors.Last().empty() ? std::string(_("FluidSynth cannot load it")) : errors.Last()));
  const int gs = fonts.Gs.empty() || SoundFontProblem(fonts.Gs) ? FLUID_FAILED
                                                                : fluid_synth_sfload(Synth_.get(), fonts.Gs.c_str(), 0);

  fluid_synth_t* synth = Synth_.get();
  Kits_ = MapKits(generalMidi, gs == FLUID_FAILED ? -1 : gs, [synth](int font, int program) {
    fluid_sfont_t* sfont = fluid_synth_get_sfont_by_id(synth, font);
    return sfont && fluid_sfont_get_preset(sfont, DrumBank, program);
  });
  GeneralMidi_ = generalMidi;
  Pinned_.assign(Kits_.Kits.size(), false);
  PrepareChannels();

  const std::size_t echoFrames = static_cast<std::size_t>(Rate_) * EchoDelayMs / 1000;
  EchoSendLeft_.resize(RenderBlockFrames);
  EchoSendRight_.resize(RenderBlockFrames);
  EchoLineLeft_.assign(echoFrames, 0.0F);
  EchoLineRight_.assign(echoFrames, 0.0F);

  ResetToGsDefaults();
}

void TGsDrumSynth::PrepareChannels(bool selectKits) {
  const int generalMidi = GeneralMidi_;
  const TKitLoading kits = Loading_;
  // The kits the program offers stay selected on channels of their own, so that
  // their samples are in memory before a hit asks for them.
  std::vector<int> heldKits;
  for (int k = 0; k < KitCount; ++k) {
    const int kit = Kits_.KitOfProgram[static_cast<std::size_t>(KitProgram(k))];
    if (std::find(heldKits.begin(), heldKits.end(), kit) == heldKits.end()) heldKits.push_back(kit);
  }
  int hitChannels = ChannelCount - static_cast<int>(heldKits.size());
  hitChannels -= hitChannels % 2;
  fluid_synth_t* synth = Synth_.get();
  for (int channel = 0; channel < ChannelCount; ++channel)
    fluid_synth_set_channel_type(synth, channel, CHANNEL_TYPE_DRUM);
  for (std::size_t i = 0; kits == TKitLoading::Upfront && i < heldKits.size(); ++i) {
    const TKitMap::TKit& kit = Kits_.Kits[static_cast<std::size_t>(heldKits[i])];
    fluid_synth_program_select(synth, hitChannels + static_cast<int>(i), kit.SoundFont, DrumBank, kit.Program);
  }
  for (int channel = 0; channel < hitChannels; ++channel) {
    if (selectKits) fluid_synth_program_select(synth, channel, generalMidi, DrumBank, StandardKitProgram);
    fluid_synth_cc(synth, channel, 91, 0);  // sends come only from the hit's own settings
    fluid_synth_cc(synth, channel, 93, 0);
  }
  Slots_.resize(static_cast<std::size_t>(hitChannels / 2));
  VoiceList_.resize(static_cast<std::size_t>(Polyphony_));
  Message_.resize(QueueBytes);
}

TGsDrumSynth::~TGsDrumSynth() = default;

void TGsDrumSynth::Send(TMessageTime at, std::span<const std::uint8_t> bytes) {
  if (bytes.empty()) return;
  if (!Queue_.TryPush(at.time_since_epoch().count(), bytes)) Dropped_.fetch_add(1, std::memory_order_relaxed);
}

void TGsDrumSynth::SoundOff() { SendShort(TMessageClock::now(), AllSoundOff); }

void TGsDrumSynth::ApplyQueued() {
  TTimedMessageRing::THead head;
  while (Queue_.Next(head)) {
    if (head.Size <= Message_.size()) {
      Queue_.Bytes(head, Message_.data());
      Apply(std::span<const std::uint8_t>(Message_.data(), head.Size));
    }
    Queue_.Pop(head);
  }
}

void TGsDrumSynth::Apply(std::span<const std::uint8_t> bytes) {
  const TDrumPartEvent event = Part_.Take(bytes);
  switch (event.Kind) {
    case TDrumPartEvent::NoteOn: NoteOn(event.Note, event.Value); break;
    case TDrumPartEvent::NoteOff: NoteOff(event.Note); break;
    case TDrumPartEvent::SoundOff: fluid_synth_all_sounds_off(Synth_.get(), -1); break;
    case TDrumPartEvent::Reset: ResetToGsDefaults(); break;
    case TDrumPartEvent::Program:
      MissingAsked_.store(KitMissing(event.Value) ? event.Value : -1, std::memory_order_relaxed);
      break;
    case TDrumPartEvent::Volume: TellVolume(event.Value); break;
    case TDrumPartEvent::None: break;
  }
}

void TGsDrumSynth::TellVolume(int value) {
  // A part's volume acts on its ringing notes too; the program repeats it on
  // every hit, so the channels are told only when it changes.
  if (value == Volume_) return;
  Volume_ = value;
  for (std::size_t slot = 0; slot < Slots_.size(); ++slot) {
    fluid_synth_cc(Synth_.get(), static_cast<int>(2 * slot), ChannelVolumeControl, value);
    fluid_synth_cc(Synth_.get(), static_cast<int>(2 * slot + 1), ChannelVolumeControl, value);
  }
}

void TGsDrumSynth::ResetToGsDefaults() {
  fluid_synth_all_sounds_off(Synth_.get(), -1);
  Volume_ = -1;  // makes the next line reach every channel
  TellVolume(Part_.Volume());
  // Every pair back to the standard kit and neutral generators; no note owns it.
  const THitSettings neutral{0, -1, {64, 127, 64, 0, 0, 0}};
  for (std::size_t slot = 0; slot < Slots_.size(); ++slot) {
    ApplySettings(static_cast<int>(slot), neutral);
    Slots_[slot] = {neutral, 0};
  }
}

void TGsDrumSynth::NoteOn(int note, int velocity) {
  THitSettings wanted{Kits_.KitOfProgram[static_cast<std::size_t>(Part_.Program())], note, Part_.HitParams(note),
                      Part_.Xg(note)};
  const float pan = PanOf(wanted.Params[Panpot]);
  wanted.Params[Panpot] = NeutralPanpot;

  MarkBusyChannels();
  StopExclusiveGroup(note);
  const int slot = ChooseSlot(wanted);
  if (!(Slots_[slot].Settings == wanted)) ApplySettings(slot, wanted);
  Slots_[slot].Settings = wanted;
  Slots_[slot].LastHit = ++HitCount_;

  fluid_synth_noteon(Synth_.get(), 2 * slot, note, velocity);
  PlaceNewVoices(2 * slot, note, pan, wanted.Xg);
  if (wanted.Params[DelaySend] > 0) {
    fluid_synth_noteon(Synth_.get(), 2 * slot + 1, note, velocity);
    PlaceNewVoices(2 * slot + 1, note, pan, wanted.Xg);
  }
}

void TGsDrumSynth::PlaceNewVoices(int channel, int note, float pan, const TXgExtras& xg) {
  std::fill(VoiceList_.begin(), VoiceList_.end(), nullptr);
  fluid_synth_get_voicelist(Synth_.get(), VoiceList_.data(), static_cast<int>(VoiceList_.size()), -1);
  // The voices of one note-on share an id, and ids only grow: the newest are this hit's.
  unsigned newest = 0;
  bool found = false;
  for (fluid_voice_t* voice : VoiceList_) {
    if (!voice) break;
    if (fluid_voice_get_channel(voice) != channel || fluid_voice_get_key(voice) != note) continue;
    if (!found || fluid_voice_get_id(voice) > newest) newest = fluid_voice_get_id(voice);
    found = true;
  }
  for (fluid_voice_t* voice : VoiceList_) {
    if (!voice) break;
    if (fluid_voice_get_channel(voice) != channel || fluid_voice_get_key(voice) != note ||
        fluid_voice_get_id(voice) != newest)
      continue;
    fluid_voice_gen_set(voice, GEN_PAN, pan);
    fluid_voice_update_param(voice, GEN_PAN);
    // An attack above 64 rises over a time of its own, up to about a quarter second.
    if (xg[EgAttack] > XgAsItStands) {
      fluid_voice_gen_set(voice, GEN_VOLENVATTACK, TimecentsOf(XgAttackSeconds(xg[EgAttack])));
      fluid_voice_update_param(voice, GEN_VOLENVATTACK);
    }
    // A decay below 64 falls to silence in a time of its own, however long the sample rings.
    if (xg[EgDecay] < XgAsItStands) {
      fluid_voice_gen_set(voice, GEN_VOLENVDECAY, TimecentsOf(XgDecaySeconds(xg[EgDecay])));
      fluid_voice_gen_set(voice, GEN_VOLENVSUSTAIN, 1440.0F);
      fluid_voice_update_param(voice, GEN_VOLENVDECAY);
      fluid_voice_update_param(voice, GEN_VOLENVSUSTAIN);
    }
  }
  // A voice's changes reach the renderer when an API call of the synth ends;
  // this one does nothing else, so they go with the note's first block.
  fluid_synth_get_gen(Synth_.get(), channel, GEN_PAN);
}

void TGsDrumSynth::NoteOff(int note) {
  // A GS drum part lets one-shot sounds play out whatever the note-off; only
  // sounds that loop (long whistle, long guiro, many SFX) would never end, so
  // those are released.
  std::fill(VoiceList_.begin(), VoiceList_.end(), nullptr);
  fluid_synth_get_voicelist(Synth_.get(), VoiceList_.data(), static_cast<int>(VoiceList_.size()), -1);
  const int hitChannels = static_cast<int>(2 * Slots_.size());
  for (fluid_voice_t* voice : VoiceList_) {
    if (!voice) break;
    const int channel = fluid_voice_get_channel(voice);
    if (channel < 0 || channel >= hitChannels || fluid_voice_get_key(voice) != note) continue;
    if (fluid_voice_gen_get(voice, GEN_SAMPLEMODE) == 0.0F) continue;  // no loop
    fluid_synth_noteoff(Synth_.get(), channel, note);
  }
}

void TGsDrumSynth::SetSilent(bool silent) {
  ApplyQueued();
  fluid_synth_set_gain(Synth_.get(), silent ? 0.0F : Gain);
}

void TGsDrumSynth::ReleaseNote(int note) {
  ApplyQueued();
  const int hitChannels = static_cast<int>(2 * Slots_.size());
  for (int channel = 0; channel < hitChannels; ++channel)
    if (Slots_[static_cast<std::size_t>(channel / 2)].Settings.Note == note)
      fluid_synth_noteoff(Synth_.get(), channel, note);
}

void TGsDrumSynth::MarkBusyChannels() {
  std::fill(VoiceList_.begin(), VoiceList_.end(), nullptr);
  fluid_synth_get_voicelist(Synth_.get(), VoiceList_.data(), static_cast<int>(VoiceList_.size()), -1);
  BusyChannels_.reset();
  for (fluid_voice_t* voice : VoiceList_) {
    if (!voice) break;
    const int channel = fluid_voice_get_channel(voice);
    if (channel >= 0 && channel < ChannelCount) BusyChannels_.set(channel);
  }
}

void TGsDrumSynth::StopExclusiveGroup(int note) {
  CutNow_.reset();
  const int group = ExclusiveGroup(note);
  if (group == 0) return;
  for (std::size_t slot = 0; slot < Slots_.size(); ++slot) {
    const int other = Slots_[slot].Settings.Note;
    if (other < 0 || ExclusiveGroup(other) != group) continue;
    if (!BusyChannels_.test(2 * slot) && !BusyChannels_.test(2 * slot + 1)) continue;
    fluid_synth_all_sounds_off(Synth_.get(), static_cast<int>(2 * slot));
    fluid_synth_all_sounds_off(Synth_.get(), static_cast<int>(2 * slot + 1));
    CutNow_.set(slot);
  }
}

int TGsDrumSynth::ChooseSlot(const THitSettings& wanted) {
  // The same note with the same settings: its channels need no change.
  int silent = -1;
  int oldest = 0;
  for (std::size_t i = 0; i < Slots_.size(); ++i) {
    const TSlot& slot = Slots_[i];
    // Not a pair just cut: a note-on there would release its dying voice
    // of the same note back into a long release.
    if (slot.Settings == wanted && !CutNow_.test(i)) return static_cast<int>(i);
    const bool busy = BusyChannels_.test(2 * i) || BusyChannels_.test(2 * i + 1);
    if (!busy && (silent < 0 || slot.LastHit < Slots_[silent].LastHit)) silent = static_cast<int>(i);
    if (slot.LastHit < Slots_[oldest].LastHit) oldest = static_cast<int>(i);
  }
  if (silent >= 0) return silent;
  // Every pair rings with other settings: the oldest hit gives way, cut rather than altered.
  fluid_synth_all_sounds_off(Synth_.get(), 2 * oldest);
  fluid_synth_all_sounds_off(Synth_.get(), 2 * oldest + 1);
  return oldest;
}

void TGsDrumSynth::ApplySettings(int slot, const THitSettings& settings) {
  const THitSettings& before = Slots_[slot].Settings;
  const TDrumParams& p = settings.Params;
  const int dry = 2 * slot;
  const int echo = dry + 1;
  if (before.Kit != settings.Kit) {
    const TKitMap::TKit& kit = Kits_.Kits[static_cast<std::size_t>(settings.Kit)];
    fluid_synth_program_select(Synth_.get(), dry, kit.SoundFont, DrumBank, kit.Program);
    fluid_synth_program_select(Synth_.get(), echo, kit.SoundFont, DrumBank, kit.Program);
  }
  const float coarse = static_cast<float>(PitchSemitones(p[PitchCoarse]));
  const float level = static_cast<float>(p[TvaLevel]) / 127.0F;
  const TXgExtras& xg = settings.Xg;
  for (int channel : {dry, echo}) {
    fluid_synth_set_gen(Synth_.get(), channel, GEN_COARSETUNE, coarse);
    // XG's fine pitch, cutoff and resonance: offsets from the instrument's own.
    fluid_synth_set_gen(Synth_.get(), channel, GEN_FINETUNE, XgFineCents(xg[PitchFine]));
    fluid_synth_set_gen(Synth_.get(), channel, GEN_FILTERFC, XgCutoffCents(xg[FilterCutoff]));
    fluid_synth_set_gen(Synth_.get(), channel, GEN_FILTERQ, XgResonanceCentibels(xg[FilterResonance]));
    // The position is each voice's own, set as the note starts.
    fluid_synth_set_gen(Synth_.get(), channel, GEN_PAN, 0.0F);
  }
  fluid_synth_set_gen(Synth_.get(), dry, GEN_ATTENUATION, AttenuationOf(level));
  fluid_synth_set_gen(Synth_.get(), dry, GEN_REVERBSEND, SendOf(p[ReverbSend], ReverbSendScale));
  fluid_synth_set_gen(Synth_.get(), dry, GEN_CHORUSSEND, SendOf(p[ChorusSend], ChorusSendScale));
  // The echo channel carries the hit scaled by its delay send, and nothing to the other effects.
  const float echoGain = level * static_cast<float>(p[DelaySend]) / 127.0F * EchoSendScale;
  fluid_synth_set_gen(Synth_.get(), echo, GEN_ATTENUATION, AttenuationOf(echoGain));
  fluid_synth_set_gen(Synth_.get(), echo, GEN_REVERBSEND, -1000.0F);
  fluid_synth_set_gen(Synth_.get(), echo, GEN_CHORUSSEND, -1000.0F);
}

void TGsDrumSynth::Clear() {
  // A reset lets go of the kits' presets, which would unload their samples: pinned, they stay.
  for (const TSlot& slot : Slots_) {
    const int kit = slot.Settings.Kit;
    if (kit < 0 || Pinned_[static_cast<std::size_t>(kit)]) continue;
    const TKitMap::TKit& k = Kits_.Kits[static_cast<std::size_t>(kit)];
    fluid_synth_pin_preset(Synth_.get(), k.SoundFont, DrumBank, k.Program);
    Pinned_[static_cast<std::size_t>(kit)] = true;
  }
  ApplyQueued();
  fluid_synth_t* synth = Synth_.get();
  std::array<float, 128> scratch{};
  const auto renderBlock = [&] { RenderFrames({scratch.data(), scratch.data() + 64}, 64); };
  // FluidSynth eases a voice's gains in over its first block from where the
  // voice it takes from its pool last left them, and a note takes the first
  // free ones. Those played for a block at no gain, more than a hit takes: a
  // note then starts from nothing, as on a new synth, whatever came before.
  fluid_synth_all_sounds_off(synth, -1);
  renderBlock();
  fluid_synth_set_gain(synth, 0.0F);
  const int voices = std::min(Polyphony_, ClearedVoices);
  for (int i = 0; i < 4 * voices && fluid_synth_get_active_voice_count(synth) < voices; ++i)
    fluid_synth_noteon(synth, i, 38, 127);
  renderBlock();
  fluid_synth_all_sounds_off(synth, -1);
  fluid_synth_set_gain(synth, Gain);
  // Voices stopped give their place back once blocks have been rendered.
  renderBlock();
  renderBlock();
  fluid_synth_system_reset(synth);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
  fluid_synth_set_sample_rate(Synth_.get(), static_cast<float>(Rate_));
#pragma GCC diagnostic pop
  // A kit is selected on a pair as a hit first asks for it there: selecting
  // every pair's would cost more than most hits.
  PrepareChannels(false);
  std::fill(EchoLineLeft_.begin(), EchoLineLeft_.end(), 0.0F);
  std::fill(EchoLineRight_.begin(), EchoLineRight_.end(), 0.0F);
  EchoPosition_ = 0;
  Part_ = TGsDrumPart{};
  HitCount_ = 0;
  Volume_ = -1;  // makes the next line reach every channel
  TellVolume(Part_.Volume());
  // No pair's settings known: its first hit sets them all.
  for (TSlot& slot : Slots_) slot = {};
}

int TGsDrumSynth::ActiveVoiceCount() const { return fluid_synth_get_active_voice_count(Synth_.get()); }

void TGsDrumSynth::Render(float* left, float* right, int frames) {
  ApplyQueued();
  RenderFrames({left, right}, frames);
}

void TGsDrumSynth::RenderApart(const TParts& parts, int frames) {
  ApplyQueued();
  RenderFrames(parts, frames);
}

void TGsDrumSynth::RenderLive(float* left, float* right, int frames) {
  const double nowNs = static_cast<double>(TMessageClock::now().time_since_epoch().count());
  const double framesPerNs = Rate_ / 1e9;
  if (LatencyNs_ == 0) LatencyNs_ = 2.0 * frames / framesPerNs;
  // Where this period starts on the messages' clock.
  Anchor_.Period(static_cast<double>(LiveFrames_), nowNs, frames, framesPerNs);
  int done = 0;
  std::size_t now = 0;
  while (done < frames) {
    for (; now < NowCount_ && Now_[now].Frame <= done; ++now) {
      const TShortBytes bytes = BytesOf(Now_[now].Word);
      Apply(bytes.Span());
    }
    int until = now < NowCount_ ? std::min(frames, Now_[now].Frame) : frames;
    TTimedMessageRing::THead head;
    while (Queue_.Next(head)) {
      const double due =
          Anchor_.FrameOf(static_cast<double>(head.Stamp) + LatencyNs_) - static_cast<double>(LiveFrames_);
      if (due >= done + 1) {
        until = std::min(until, due < frames ? static_cast<int>(due) : frames);
        break;
      }
      // Due now, or late: at once.
      if (head.Size <= Message_.size()) {
        Queue_.Bytes(head, Message_.data());
        Apply(std::span<const std::uint8_t>(Message_.data(), head.Size));
      }
      Queue_.Pop(head);
    }
    RenderFrames({left + done, right + done}, until - done);
    done = until;
  }
  NowCount_ = 0;
  LiveFrames_ += frames;
  for (int i = frames - 1; i >= 0; --i)
    if (std::fabs(left[i]) > SilenceLevel || std::fabs(right[i]) > SilenceLevel) {
      SoundedUntil_.store(LiveFrames_ - frames + i + 1, std::memory_order_relaxed);
      break;
    }
  Rendered_.store(LiveFrames_, std::memory_order_release);
}

bool TGsDrumSynth::HearNow(std::span<const TShortMessage> words, int frame) {
  if (NowCount_ + words.size() > Now_.size()) return false;
  // Frames come in order; one before the last given goes with it.
  const int at = std::max(frame, NowCount_ > 0 ? Now_[NowCount_ - 1].Frame : 0);
  for (const TShortMessage word : words) Now_[NowCount_++] = {at, word};
  return true;
}

std::chrono::nanoseconds TGsDrumSynth::SilentFor() const {
  const std::int64_t rendered = Rendered_.load(std::memory_order_acquire);
  const std::int64_t quiet = rendered - SoundedUntil_.load(std::memory_order_relaxed);
  return std::chrono::nanoseconds(quiet * 1'000'000'000 / Rate_);
}

void TGsDrumSynth::RenderFrames(TParts parts, int frames) {
  const std::size_t echoFrames = EchoLineLeft_.size();
  while (frames > 0) {
    const int n = std::min(frames, RenderBlockFrames);
    // What has no buffer of its own goes into the dry pair.
    float* left = parts.Left;
    float* right = parts.Right;
    float* fxLeft = parts.EffectsLeft ? parts.EffectsLeft : left;
    float* fxRight = parts.EffectsRight ? parts.EffectsRight : right;
    for (float* buffer : {left, right, fxLeft, fxRight}) std::fill(buffer, buffer + n, 0.0F);
    std::fill(EchoSendLeft_.begin(), EchoSendLeft_.begin() + n, 0.0F);
    std::fill(EchoSendRight_.begin(), EchoSendRight_.begin() + n, 0.0F);
    float* out[4] = {left, right, EchoSendLeft_.data(), EchoSendRight_.data()};
    float* effects[4] = {fxLeft, fxRight, fxLeft, fxRight};  // reverb and chorus
    fluid_synth_process(Synth_.get(), n, 4, effects, 4, out);
    for (int i = 0; i < n; ++i) {
      left[i] += EchoLineLeft_[EchoPosition_];
      right[i] += EchoLineRight_[EchoPosition_];
      EchoLineLeft_[EchoPosition_] = EchoSendLeft_[i];
      EchoLineRight_[EchoPosition_] = EchoSendRight_[i];
      if (++EchoPosition_ == echoFrames) EchoPosition_ = 0;
    }
    for (float** buffer : {&parts.Left, &parts.Right, &parts.EffectsLeft, &parts.EffectsRight})
      if (*buffer) *buffer += n;
    frames -= n;
  }
}

}  // namespace pulsimo
