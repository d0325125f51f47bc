// SPDX-License-Identifier: GPL-3.0-or-later
#include "render/hit_mix.h"

#include <algorithm>
#include <cmath>

#include "midi/gs_messages.h"
#include "midi/xg_messages.h"

namespace pulsimo {

namespace {

constexpr int BlockFrames = 1024;  // a multiple of the synth's 64
constexpr int SynthBlock = 64;
constexpr std::int64_t PruneFrames = TGsDrumSynth::SampleRate / 10;
// A hit has rung out once it stays below one 16-bit step; the echo may still come.
constexpr float SilenceLevel = 1.0F / 32767.0F;
// How far ahead of what is handed on a hit that may be cut is mixed.
constexpr std::int64_t MixAheadFrames = 8192;
constexpr std::int64_t MaxHitFrames = std::int64_t{20} * TGsDrumSynth::SampleRate;
// What the cache may hold (100 MB) before the hits not sounding go.
constexpr std::size_t MaxCachedFloats = std::size_t{100} * 1024 * 1024 / sizeof(float);
// Hits are rendered hard left, where the synth's pan law leaves the right channel silent.
constexpr int RenderPan = 1;
// The convolution's block: a longer one costs less per frame, since a
// sound of a few blocks is a few products per block.
constexpr int ConvolutionBlock = 65536;
// A hit rings on through the convolution once its key comes again within an
// eighth of its length: below that, adding its copies costs less.
constexpr int CopiesBeforeConvolving = 8;
// A hit heard at more pans than this rings on in the convolution as its panned part and its effects apart.
constexpr std::size_t MaxCombinedPans = 2;
// What the convolution's sounds may take (48 MB); past it, hits are added plainly.
constexpr std::size_t MaxConvolutionBytes = std::size_t{48} * 1024 * 1024;

}  // namespace

std::int64_t THitMix::THit::End() const { return Onset + static_cast<std::int64_t>(Audio ? Audio->Frames() : 0); }

namespace {

// The synth takes a message at the block it falls in, counted from the hit's own start.
std::int64_t BlocksTo(std::int64_t frames) { return (frames + SynthBlock - 1) / SynthBlock; }

}  // namespace

THitMix::THitMix(const TSoundFontPaths& fonts, TSink sink)
    : Synth_(fonts, TGsDrumSynth::SampleRate, 1, TGsDrumSynth::TKitLoading::WithFirstHit),
      Sink_(std::move(sink)),
      Convolution_(ConvolutionBlock),
      BlockLeft_(ConvolutionBlock),
      BlockRight_(ConvolutionBlock) {}

THitMix::~THitMix() = default;

void THitMix::Send(std::int64_t frame, std::span<const std::uint8_t> bytes) {
  frame = std::max(frame, Now_);
  Now_ = frame;
  PlaceDecided();
  EmitTo(frame);
  if (!bytes.empty()) Apply(frame, bytes);
}

void THitMix::Apply(std::int64_t frame, std::span<const std::uint8_t> bytes) {
  const TDrumPartEvent event = Part_.Take(bytes);
  switch (event.Kind) {
    case TDrumPartEvent::NoteOn: NoteOn(frame, event.Note, event.Value); break;
    case TDrumPartEvent::NoteOff: NoteOff(frame, event.Note); break;
    case TDrumPartEvent::SoundOff:
    case TDrumPartEvent::Reset: Cut(frame, 0); break;
    case TDrumPartEvent::Program: MissingAsked_ = Synth_.KitMissing(event.Value) ? event.Value : -1; break;
    case TDrumPartEvent::Volume:
    case TDrumPartEvent::None: break;
  }
}

void THitMix::NoteOn(std::int64_t frame, int note, int velocity) {
  if (const int group = ExclusiveGroup(note)) Cut(frame, group);
  const bool randomPan = Part_.Params(note)[Panpot] == 0;
  TDrumParams params = Part_.HitParams(note);
  // The pan is the voices' own: a hit at any pan releases the last of its other settings.
  TSettings settings{Synth_.KitOf(Part_.Program()), note, params, Part_.Xg(note)};
  settings.Params[Panpot] = RenderPan;
  Restrike(frame, settings);
  THit& hit = Waiting_.emplace_back();
  hit.Onset = frame;
  hit.Settings = settings;
  hit.RandomPan = randomPan;
  hit.Pan = params[Panpot];
  hit.Gains = GainsOf(hit.Pan);
  params[Panpot] = RenderPan;
  hit.Key = {Part_.Program(), note, velocity, Part_.Volume(), params, -1, -1, -1, Part_.Xg(note)};
}

void THitMix::Restrike(std::int64_t frame, const TSettings& settings) {
  // The synth plays a hit on the channels of the last one with its settings,
  // and a note struck again on a channel releases the voices it still has there.
  const auto struck = [&](const THit& hit) {
    return hit.Settings == settings && hit.Cut == INT64_MAX && hit.Restruck == INT64_MAX;
  };
  for (THit& hit : Waiting_)
    if (struck(hit)) hit.Restruck = frame;
  const auto found = Struckable_.find(settings);
  if (found == Struckable_.end()) return;
  const auto it = found->second;
  Struckable_.erase(found);
  const std::int64_t release = BlocksTo(frame - it->Onset);
  if (it->Onset + release * SynthBlock >= it->VoicesEnd) return;  // its voices have ended
  it->Restruck = frame;
  it->Key.ReleaseBlocks = release;
  Place(*it);
  Pending_.erase(it);
}

void THitMix::PlaceDecided() {
  // Cut, or its voices ended: nothing can release it any more.
  if (!PendingCut_ && Now_ < NextDecision_) return;
  PendingCut_ = false;
  NextDecision_ = INT64_MAX;
  for (auto it = Pending_.begin(); it != Pending_.end();) {
    if (it->Cut == INT64_MAX && Now_ < it->VoicesEnd) {
      NextDecision_ = std::min(NextDecision_, it->VoicesEnd);
      ++it;
      continue;
    }
    if (const auto found = Struckable_.find(it->Settings); found != Struckable_.end() && found->second == it)
      Struckable_.erase(found);
    Place(*it);
    it = Pending_.erase(it);
  }
}

bool THitMix::StrikeForGains(int note, int panpot) {
  // A dry hit at the panpot, a few blocks into its sound (past the first, over
  // which the synth eases its gains in), then the voices stopped and freed:
  // with no send, nothing is left for the next strike.
  const TMessageTime at{};
  for (TShortMessage word : HitBurst(ShortMessage(ProgramChangeCh10, 0), {64, 127, panpot, 0, 0, 0}, 100, note, 127))
    Synth_.SendShort(at, word);
  constexpr int From = 3 * SynthBlock, To = 8 * SynthBlock;
  GainsLeft_.resize(To);
  GainsRight_.resize(To);
  Synth_.Render(GainsLeft_.data(), GainsRight_.data(), To);
  Synth_.SendShort(at, AllSoundOff);
  Synth_.Render(GainsLeft_.data() + To - 2 * SynthBlock, GainsRight_.data() + To - 2 * SynthBlock, 2 * SynthBlock);
  GainsLeft_.erase(GainsLeft_.begin(), GainsLeft_.begin() + From);
  GainsRight_.erase(GainsRight_.begin(), GainsRight_.begin() + From);
  GainsLeft_.resize(To - From - 2 * SynthBlock);
  GainsRight_.resize(To - From - 2 * SynthBlock);
  return std::any_of(GainsLeft_.begin(), GainsLeft_.end(), [](float x) { return x != 0.0F; });
}

THitMix::TGains THitMix::GainsOf(int panpot) {
  if (!PanGainsKnown_) LearnPanGains();
  return PanGains_[static_cast<std::size_t>(panpot)];
}

void THitMix::LearnPanGains() {
  PanGainsKnown_ = true;
  // The gains of the synth's pan law, as the hit at each panpot against the
  // same hit hard left, which is its sound before the pan: all at once, from
  // one clean start.
  Synth_.Clear();
  int note = -1;
  for (const int candidate : {38, 40, 36, 37, 39, 42, 35})
    if (StrikeForGains(candidate, RenderPan)) {
      note = candidate;
      break;
    }
  for (int panpot = 0; panpot < 128; ++panpot) {
    TGains& gains = PanGains_[static_cast<std::size_t>(panpot)];
    if (note < 0) {
      // A General MIDI font without those drums: an equal-power sine law, as the synth's.
      const double angle = (std::max(panpot, 1) - 1) / 126.0 * 1.5707963267948966;
      gains = {static_cast<float>(std::cos(angle)), static_cast<float>(std::sin(angle))};
    }
  }
  if (note < 0) return;
  const std::vector<float> reference = GainsLeft_;
  double energy = 0;
  for (const float x : reference) energy += static_cast<double>(x) * x;
  for (int panpot = 2; panpot < 128; ++panpot) {
    StrikeForGains(note, panpot);
    double left = 0, right = 0;
    for (std::size_t i = 0; i < reference.size(); ++i) {
      left += static_cast<double>(GainsLeft_[i]) * reference[i];
      right += static_cast<double>(GainsRight_[i]) * reference[i];
    }
    PanGains_[static_cast<std::size_t>(panpot)] = {static_cast<float>(left / energy),
                                                   static_cast<float>(right / energy)};
  }
  // Panpot 0 is drawn before it comes here; panpot 1 is the sound as rendered.
  PanGains_[0] = PanGains_[1] = {1.0F, 0.0F};
}

void THitMix::NoteOff(std::int64_t frame, int note) {
  for (auto it = Waiting_.begin(); it != Waiting_.end();) {
    if (it->Key.Note != note) {
      ++it;
      continue;
    }
    it->Key.GateBlocks = BlocksTo(frame - it->Onset);
    if (it->Cut != INT64_MAX) it->Key.CutBlocks = BlocksTo(it->Cut - it->Onset);
    if (it->Restruck != INT64_MAX) it->Key.ReleaseBlocks = BlocksTo(it->Restruck - it->Onset);
    if (it->Cut != INT64_MAX || it->Restruck != INT64_MAX) {
      Place(*it);
    } else {
      // Kept by onset, until a hit of its settings or the end of its voices.
      it->VoicesEnd = it->Onset + CachedOf(it->Key).Audio->VoiceFrames;
      NextDecision_ = std::min(NextDecision_, it->VoicesEnd);
      auto at = Pending_.end();
      while (at != Pending_.begin() && std::prev(at)->Onset > it->Onset) --at;
      Struckable_[it->Settings] = Pending_.insert(at, std::move(*it));
    }
    it = Waiting_.erase(it);
  }
}

void THitMix::Cut(std::int64_t frame, int group) {
  // The synth stops the voices of the hits sounding then; what their echo
  // and reverb hold rings on, as a hit rendered with that cut has it.
  const auto cuts = [&](const THit& hit) {
    return hit.Onset <= frame && hit.Cut == INT64_MAX && (group == 0 || ExclusiveGroup(hit.Key.Note) == group);
  };
  for (THit& hit : Waiting_)
    if (cuts(hit)) hit.Cut = frame;
  for (auto it = Pending_.begin(); it != Pending_.end(); ++it)
    if (cuts(*it)) {
      it->Cut = frame;
      it->Key.CutBlocks = BlocksTo(frame - it->Onset);
      PendingCut_ = true;
      if (const auto found = Struckable_.find(it->Settings); found != Struckable_.end() && found->second == it)
        Struckable_.erase(found);
    }
  for (THit& hit : Placed_) {
    if (!cuts(hit) || hit.End() <= frame) continue;
    hit.Cut = frame;
    hit.Key.CutBlocks = BlocksTo(frame - hit.Onset);
    // The cut sound is the same up to its cut: out goes what was mixed of the
    // uncut one from there, in comes the cut one as the mix goes on.
    const std::int64_t from = hit.Onset + hit.Key.CutBlocks * SynthBlock;
    if (hit.Mixed > from) AddPlain(hit, from, hit.Mixed, -1.0F);
    hit.Mixed = std::min(hit.Mixed, from);
    hit.Audio = CachedOf(hit.Key).Audio;
    MixAhead(hit);
    SoundEnd_ = std::max(SoundEnd_, hit.End());
  }
}

THitMix::TCached& THitMix::CachedOf(const TKey& key) {
  if (const auto found = Cache_.find(key); found != Cache_.end()) return found->second;
  // The hit alone, from a clean synth and a block's start: its kit, values and volume, then the note.
  const TMessageTime now{};
  Synth_.Clear();
  const THitBurst burst =
      HitBurst(ShortMessage(ProgramChangeCh10, key.Program), key.Params, key.Volume, key.Note, key.Velocity);
  // The note's XG values before its note-on, where they are not as they stand.
  for (std::size_t i = 0; i + 1 < burst.size(); ++i) Synth_.SendShort(now, burst[i]);
  if (key.Xg != XgExtrasAsTheyStand)
    for (const TXgDrumParam& p : XgDrumParams)
      if (p.Extra)
        for (TShortMessage word :
             {ShortMessage(ControlChangeCh10, NrpnMsbControl, p.NrpnMsb),
              ShortMessage(ControlChangeCh10, NrpnLsbControl, key.Note),
              ShortMessage(ControlChangeCh10, DataEntryMsbControl, key.Xg[static_cast<std::size_t>(p.Index)])})
          Synth_.SendShort(now, word);
  Synth_.SendShort(now, burst.back());

  ++SoundsRendered_;
  auto audio = std::make_shared<TAudio>();
  // The note-off, the release and the cut come so many blocks into the hit;
  // where the synth's first block comes out silent (the note starting after
  // it), a block later here, and that block goes.
  const std::int64_t events[] = {key.GateBlocks, key.ReleaseBlocks, key.CutBlocks};
  std::int64_t lead = 0;
  const auto at = [&](int event) { return events[event] < 0 ? -1 : lead + events[event] * SynthBlock; };
  const std::int64_t quietNeeded = std::int64_t{TGsDrumSynth::EchoDelayMs + 50} * TGsDrumSynth::SampleRate / 1000;
  std::int64_t frames = 0, lastSound = 0, voicesEnd = -1;
  bool effects = false, silentStart = true;
  std::vector<float> left(BlockFrames), right(BlockFrames), effectsLeft(BlockFrames), effectsRight(BlockFrames);
  while (frames < MaxHitFrames) {
    if (frames == at(0)) Synth_.SendShort(now, NoteOffMessage(key.Note));
    if (frames == at(1)) Synth_.ReleaseNote(key.Note);
    if (frames == at(2)) Synth_.SendShort(now, AllSoundOff);
    // Where its voices end is known to the chunk: a later release is a
    // render too many there, never a wrong one, as it releases no voice.
    int n = BlockFrames;
    for (int event = 0; event < 3; ++event)
      if (at(event) > frames) n = static_cast<int>(std::min<std::int64_t>(n, at(event) - frames));
    if (frames == 0) n = SynthBlock;  // the first block alone, to learn whether it sounds
    Synth_.RenderApart({left.data(), right.data(), effectsLeft.data(), effectsRight.data()}, n);
    // Hard left, the right channel holds nothing of the dry sound or the echo.
    audio->Panned.insert(audio->Panned.end(), left.begin(), left.begin() + n);
    audio->EffectsLeft.insert(audio->EffectsLeft.end(), effectsLeft.begin(), effectsLeft.begin() + n);
    audio->EffectsRight.insert(audio->EffectsRight.end(), effectsRight.begin(), effectsRight.begin() + n);
    for (int i = 0; i < n; ++i) {
      const float loudest = std::max({std::fabs(left[i]), std::fabs(effectsLeft[i]), std::fabs(effectsRight[i])});
      if (loudest > SilenceLevel) lastSound = frames + i + 1;
      effects = effects || effectsLeft[i] != 0.0F || effectsRight[i] != 0.0F;
      silentStart = silentStart && (frames > 0 || loudest == 0.0F);
    }
    if (frames == 0 && silentStart) lead = SynthBlock;
    frames += n;
    if (voicesEnd < 0 && Synth_.ActiveVoiceCount() == 0) voicesEnd = frames;
    // Once quiet past the echo's delay, what still sounds stays below a 16-bit
    // step: its voices count as ended there.
    if (frames >= std::max({at(0), at(1), at(2)}) && frames - lastSound >= quietNeeded) break;
  }
  audio->VoiceFrames = std::max<std::int64_t>(0, (voicesEnd < 0 ? frames : voicesEnd) - lead);
  const auto keep = static_cast<std::size_t>(std::max(lastSound, lead));
  std::vector<float>* parts[] = {&audio->Panned, &audio->EffectsLeft, &audio->EffectsRight};
  for (std::vector<float>* part : parts) {
    part->resize(keep);
    part->erase(part->begin(), part->begin() + lead);
  }
  if (!effects) {
    audio->EffectsLeft.clear();
    audio->EffectsRight.clear();
  }
  for (std::vector<float>* part : parts) part->shrink_to_fit();

  // A cache past its size lets go of what no hit still plays.
  if (CachedFloats_ > MaxCachedFloats)
    for (auto it = Cache_.begin(); it != Cache_.end();) {
      TCached& cached = it->second;
      if (cached.Audio.use_count() == 1 && !SoundsInConvolution(cached)) {
        for (const int sound : {cached.Sound, cached.EffectsSound})
          if (sound >= 0) Convolution_.RemoveSound(sound);
        for (const auto& [pan, sound] : cached.Combined) Convolution_.RemoveSound(sound);
        CachedFloats_ -= cached.Audio->Floats();
        it = Cache_.erase(it);
      } else {
        ++it;
      }
    }
  CachedFloats_ += audio->Floats();
  TCached& cached = Cache_[key];
  cached.Audio = std::move(audio);
  return cached;
}

bool THitMix::SoundsInConvolution(const TCached& cached) const {
  return (cached.Sound >= 0 && Convolution_.Sounding(cached.Sound)) ||
         (cached.EffectsSound >= 0 && Convolution_.Sounding(cached.EffectsSound)) ||
         std::any_of(cached.Combined.begin(), cached.Combined.end(),
                     [this](const std::pair<int, int>& c) { return Convolution_.Sounding(c.second); });
}

int THitMix::TCached::CombinedSound(int panpot) const {
  for (const auto& [pan, sound] : Combined)
    if (pan == panpot) return sound;
  return -1;
}

bool THitMix::Convolvable(const THit& hit, const TCached& cached) const {
  // A hit that may be cut goes plainly: taking a cut hit out of the convolution costs its length.
  if (hit.Cut != INT64_MAX || ExclusiveGroup(hit.Key.Note) != 0) return false;
  if (cached.Sound >= 0 || cached.CombinedSound(hit.Pan) >= 0) return true;
  const TAudio& audio = *cached.Audio;
  const std::size_t frames = audio.Frames();
  const bool apart = (hit.RandomPan || cached.Combined.size() >= MaxCombinedPans) && !audio.EffectsLeft.empty();
  const std::size_t bytes = Convolution_.BytesFor(frames) * (apart ? 2 : 1);
  return cached.Hits > 0 &&
         (hit.Onset - cached.LastOnset) * CopiesBeforeConvolving < static_cast<std::int64_t>(frames) &&
         Convolution_.Bytes() + bytes <= MaxConvolutionBytes;
}

void THitMix::MakeRoom(std::int64_t end) {
  const std::size_t needed = Head_ + static_cast<std::size_t>(end - Emitted_);
  if (MixLeft_.size() < needed) {
    MixLeft_.resize(needed, 0.0F);
    MixRight_.resize(needed, 0.0F);
  }
}

void THitMix::AddPlain(const THit& hit, std::int64_t from, std::int64_t to, float factor) {
  const std::int64_t begin = std::max(from, hit.Onset);
  const std::int64_t end = std::min(to, hit.End());
  if (end <= begin) return;
  MakeRoom(end);
  // Most of the work of a render: kept free of aliasing so that it vectorizes.
  const TAudio& audio = *hit.Audio;
  const auto offset = static_cast<std::size_t>(begin - hit.Onset);
  const float* __restrict panned = audio.Panned.data() + offset;
  float* __restrict mixLeft = MixLeft_.data() + Head_ + (begin - Emitted_);
  float* __restrict mixRight = MixRight_.data() + Head_ + (begin - Emitted_);
  const std::int64_t n = end - begin;
  const float left = hit.Gains.Left * factor, right = hit.Gains.Right * factor;
  for (std::int64_t i = 0; i < n; ++i) mixLeft[i] += panned[i] * left;
  for (std::int64_t i = 0; i < n; ++i) mixRight[i] += panned[i] * right;
  if (audio.EffectsLeft.empty()) return;
  const float* __restrict effectsLeft = audio.EffectsLeft.data() + offset;
  const float* __restrict effectsRight = audio.EffectsRight.data() + offset;
  for (std::int64_t i = 0; i < n; ++i) mixLeft[i] += effectsLeft[i] * factor;
  for (std::int64_t i = 0; i < n; ++i) mixRight[i] += effectsRight[i] * factor;
}

void THitMix::Place(THit& hit) {
  TCached& cached = CachedOf(hit.Key);
  hit.Audio = cached.Audio;
  if (Convolvable(hit, cached)) {
    Convolve(hit, cached);
    hit.Mixed = hit.End();
  } else if (hit.Cut == INT64_MAX && ExclusiveGroup(hit.Key.Note) != 0) {
    // The next of its group will likely cut it: mixed as the mix goes on, so that a cut costs little.
    hit.Mixed = hit.Onset;
    MixAhead(hit);
  } else {
    AddPlain(hit, hit.Onset, hit.End(), 1.0F);
    hit.Mixed = hit.End();
  }
  ++cached.Hits;
  cached.LastOnset = hit.Onset;
  SoundEnd_ = std::max(SoundEnd_, hit.End());
  if (hit.End() > Now_ || hit.Mixed < hit.End()) Placed_.push_back(hit);
}

void THitMix::Convolve(const THit& hit, TCached& cached) {
  const TAudio& audio = *cached.Audio;
  const std::size_t frames = audio.Frames();
  if (const int sound = cached.CombinedSound(hit.Pan); sound >= 0) {
    Convolution_.Play(sound, hit.Onset);
    return;
  }
  if (cached.Sound < 0 && !hit.RandomPan && cached.Combined.size() < MaxCombinedPans) {
    // The sound at this pan, as one.
    std::vector<float> left(frames), right(frames);
    const bool effects = !audio.EffectsLeft.empty();
    for (std::size_t i = 0; i < frames; ++i) {
      left[i] = audio.Panned[i] * hit.Gains.Left + (effects ? audio.EffectsLeft[i] : 0.0F);
      right[i] = audio.Panned[i] * hit.Gains.Right + (effects ? audio.EffectsRight[i] : 0.0F);
    }
    cached.Combined.emplace_back(hit.Pan, Convolution_.AddSound(left.data(), right.data(), frames));
    Convolution_.Play(cached.Combined.back().second, hit.Onset);
    return;
  }
  if (cached.Sound < 0) {
    cached.Sound = Convolution_.AddSound(audio.Panned.data(), frames);
    if (!audio.EffectsLeft.empty())
      cached.EffectsSound = Convolution_.AddSound(audio.EffectsLeft.data(), audio.EffectsRight.data(), frames);
  }
  Convolution_.Play(cached.Sound, hit.Onset, hit.Gains.Left, hit.Gains.Right);
  if (cached.EffectsSound >= 0) Convolution_.Play(cached.EffectsSound, hit.Onset);
}

void THitMix::MixAhead(THit& hit) {
  const std::int64_t to = std::min(hit.End(), MixedAhead_);
  if (to <= hit.Mixed) return;
  AddPlain(hit, hit.Mixed, to, 1.0F);
  hit.Mixed = to;
}

void THitMix::Convolve(std::int64_t to) {
  while (Convolution_.Busy() && Convolution_.Done() < to) {
    const std::int64_t start = Convolution_.Done(), end = start + ConvolutionBlock;
    std::fill(BlockLeft_.begin(), BlockLeft_.end(), 0.0F);
    std::fill(BlockRight_.begin(), BlockRight_.end(), 0.0F);
    Convolution_.RenderBlock(BlockLeft_.data(), BlockRight_.data());
    // A block that began while nothing rang may reach back before what was handed on: silence there.
    const std::int64_t from = std::max(start, Emitted_);
    MakeRoom(end);
    for (std::int64_t t = from; t < end; ++t) {
      const std::size_t at = Head_ + static_cast<std::size_t>(t - Emitted_);
      MixLeft_[at] += BlockLeft_[static_cast<std::size_t>(t - start)];
      MixRight_[at] += BlockRight_[static_cast<std::size_t>(t - start)];
    }
  }
}

void THitMix::EmitTo(std::int64_t frame) {
  std::int64_t limit = frame;
  for (const THit& hit : Waiting_) limit = std::min(limit, hit.Onset);
  if (!Pending_.empty()) limit = std::min(limit, Pending_.front().Onset);
  // The convolution goes a whole block at a time: what it still adds waits for its block.
  const std::int64_t blockStart = limit / ConvolutionBlock * ConvolutionBlock;
  Convolve(blockStart);
  if (Convolution_.Busy())
    limit = std::min(limit, Convolution_.Done());
  else
    Convolution_.SkipTo(blockStart);
  if (limit > MixedAhead_) {
    MixedAhead_ = limit + MixAheadFrames;
    for (THit& hit : Placed_)
      if (hit.Mixed < hit.End()) MixAhead(hit);
  }
  while (Emitted_ < limit) {
    const int n = static_cast<int>(std::min<std::int64_t>(BlockFrames, limit - Emitted_));
    if (MixLeft_.size() < Head_ + static_cast<std::size_t>(n)) {
      MixLeft_.resize(Head_ + static_cast<std::size_t>(n), 0.0F);
      MixRight_.resize(Head_ + static_cast<std::size_t>(n), 0.0F);
    }
    Sink_(MixLeft_.data() + Head_, MixRight_.data() + Head_, n);
    std::fill_n(MixLeft_.begin() + static_cast<std::ptrdiff_t>(Head_), n, 0.0F);
    std::fill_n(MixRight_.begin() + static_cast<std::ptrdiff_t>(Head_), n, 0.0F);
    Head_ += static_cast<std::size_t>(n);
    Emitted_ += n;
    // What is handed on goes from the front now and then.
    if (Head_ > MixLeft_.size() / 2 && Head_ >= std::size_t{1} << 16) {
      MixLeft_.erase(MixLeft_.begin(), MixLeft_.begin() + static_cast<std::ptrdiff_t>(Head_));
      MixRight_.erase(MixRight_.begin(), MixRight_.begin() + static_cast<std::ptrdiff_t>(Head_));
      Head_ = 0;
    }
  }
  // Now and then, the hits that have ended go (each End is cheap, but there are many).
  if (Emitted_ >= NextPrune_) {
    std::erase_if(Placed_, [this](const THit& hit) { return hit.End() <= Emitted_; });
    NextPrune_ = Emitted_ + PruneFrames;
  }
}

void THitMix::Finish(std::int64_t maxFrames) {
  for (THit& hit : Waiting_) {
    // No note-off came.
    if (hit.Restruck != INT64_MAX) hit.Key.ReleaseBlocks = (hit.Restruck - hit.Onset + SynthBlock - 1) / SynthBlock;
    Place(hit);
  }
  Waiting_.clear();
  for (THit& hit : Pending_) Place(hit);
  Pending_.clear();
  Struckable_.clear();
  const std::int64_t end = std::min(std::max(SoundEnd_, Emitted_), Now_ + maxFrames);
  Convolve(end);
  EmitTo(end);
}

}  // namespace pulsimo
