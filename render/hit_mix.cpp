// SPDX-License-Identifier: GPL-3.0-or-later
#include "render/hit_mix.h"

#include <algorithm>
#include <cmath>

#include "midi/gs_messages.h"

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

std::int64_t THitMix::THit::NaturalEnd() const {
  return Onset + static_cast<std::int64_t>(Audio ? Audio->Frames() : 0);
}

std::int64_t THitMix::THit::End() const {
  if (Cut == INT64_MAX) return NaturalEnd();
  // Cut as it starts, as two notes of a group on one step: nothing sounds.
  if (Cut <= Onset) return Onset;
  return std::min(NaturalEnd(), Cut + CutFrames);
}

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
  THit& hit = Waiting_.emplace_back();
  hit.Onset = frame;
  hit.RandomPan = Part_.Params(note)[Panpot] == 0;
  TDrumParams params = Part_.HitParams(note);
  hit.Pan = params[Panpot];
  hit.Gains = GainsOf(hit.Pan);
  params[Panpot] = RenderPan;
  hit.Key = {Part_.Program(), note, velocity, Part_.Volume(), params, -1};
}

bool THitMix::StrikeForGains(int note, int panpot) {
  // A dry hit at the panpot, a few blocks into its sound (past the first, over which the synth eases its gains in).
  const TMessageTime at{};
  Synth_.Clear();
  for (TShortMessage word : HitBurst(ShortMessage(ProgramChangeCh10, 0), {64, 127, panpot, 0, 0, 0}, 100, note, 127))
    Synth_.SendShort(at, word);
  constexpr int From = 3 * SynthBlock, To = 8 * SynthBlock;
  GainsLeft_.resize(To);
  GainsRight_.resize(To);
  Synth_.Render(GainsLeft_.data(), GainsRight_.data(), To);
  GainsLeft_.erase(GainsLeft_.begin(), GainsLeft_.begin() + From);
  GainsRight_.erase(GainsRight_.begin(), GainsRight_.begin() + From);
  return std::any_of(GainsLeft_.begin(), GainsLeft_.end(), [](float x) { return x != 0.0F; });
}

THitMix::TGains THitMix::GainsOf(int panpot) {
  const auto p = static_cast<std::size_t>(panpot);
  if (PanGainsKnown_.test(p)) return PanGains_[p];
  PanGainsKnown_.set(p);
  // The gains of the synth's pan law, as the hit at the panpot against the
  // same hit hard left, which is its sound before the pan.
  if (GainsReference_.empty() && GainsNote_ >= 0) {
    GainsNote_ = -1;
    for (const int note : {38, 40, 36, 37, 39, 42, 35})
      if (StrikeForGains(note, RenderPan)) {
        GainsNote_ = note;
        GainsReference_ = GainsLeft_;
        break;
      }
  }
  if (GainsNote_ < 0) {
    // A General MIDI font without those drums: an equal-power sine law, as the synth's.
    const double angle = (panpot - 1) / 126.0 * 1.5707963267948966;
    return PanGains_[p] = {static_cast<float>(std::cos(angle)), static_cast<float>(std::sin(angle))};
  }
  if (panpot == RenderPan) return PanGains_[p] = {1.0F, 0.0F};
  StrikeForGains(GainsNote_, panpot);
  double energy = 0, left = 0, right = 0;
  for (std::size_t i = 0; i < GainsReference_.size(); ++i) {
    const double x = GainsReference_[i];
    energy += x * x;
    left += GainsLeft_[i] * x;
    right += GainsRight_[i] * x;
  }
  return PanGains_[p] = {static_cast<float>(left / energy), static_cast<float>(right / energy)};
}

void THitMix::NoteOff(std::int64_t frame, int note) {
  for (auto it = Waiting_.begin(); it != Waiting_.end();) {
    if (it->Key.Note != note) {
      ++it;
      continue;
    }
    // The synth takes the note-off at the block it falls in, counted from the hit's own start.
    it->Key.GateBlocks = (frame - it->Onset + SynthBlock - 1) / SynthBlock;
    Place(*it);
    it = Waiting_.erase(it);
  }
}

void THitMix::Cut(std::int64_t frame, int group) {
  const auto cuts = [&](const THit& hit) {
    return hit.Onset <= frame && hit.Cut == INT64_MAX && (group == 0 || ExclusiveGroup(hit.Key.Note) == group);
  };
  for (THit& hit : Waiting_)
    if (cuts(hit)) hit.Cut = frame;
  for (THit& hit : Placed_) {
    if (!cuts(hit) || hit.End() <= frame) continue;
    // Out goes what was mixed of it from the cut on (in, what was not yet
    // mixed up to the cut); then its fade.
    if (hit.Mixed < frame)
      AddPlain(hit, hit.Mixed, frame, 1.0F);
    else
      AddPlain(hit, frame, hit.Mixed, -1.0F);
    hit.Cut = frame;
    AddFade(hit);
    hit.Mixed = hit.End();
  }
}

THitMix::TCached& THitMix::CachedOf(const TKey& key) {
  if (const auto found = Cache_.find(key); found != Cache_.end()) return found->second;
  // The hit alone, from a clean synth and a block's start: its kit, values and volume, then the note.
  const TMessageTime at{};
  const auto strike = [&] {
    Synth_.Clear();
    for (TShortMessage word :
         HitBurst(ShortMessage(ProgramChangeCh10, key.Program), key.Params, key.Volume, key.Note, key.Velocity))
      Synth_.SendShort(at, word);
  };
  {
    // FluidSynth eases a voice's output gains in over its first block from
    // where that voice last left them: struck once first, the hit's voices
    // start from its own gains, whatever came before.
    strike();
    std::vector<float> left(2 * SynthBlock), right(2 * SynthBlock);
    Synth_.Render(left.data(), right.data(), 2 * SynthBlock);
  }
  strike();

  ++SoundsRendered_;
  auto audio = std::make_shared<TAudio>();
  // The first block comes out silent and goes: the note-off falls a block later here.
  const std::int64_t gate = key.GateBlocks < 0 ? -1 : (key.GateBlocks + 1) * SynthBlock;
  const std::int64_t quietNeeded = std::int64_t{TGsDrumSynth::EchoDelayMs + 50} * TGsDrumSynth::SampleRate / 1000;
  std::int64_t frames = 0, lastSound = 0;
  bool effects = false;
  std::vector<float> left(BlockFrames), right(BlockFrames), effectsLeft(BlockFrames), effectsRight(BlockFrames);
  while (frames < MaxHitFrames) {
    if (frames == gate) Synth_.SendShort(at, NoteOffMessage(key.Note));
    int n = BlockFrames;
    if (gate > frames) n = static_cast<int>(std::min<std::int64_t>(n, gate - frames));
    Synth_.RenderApart(left.data(), right.data(), effectsLeft.data(), effectsRight.data(), n);
    // Hard left, the right channel holds nothing of the dry sound or the echo.
    audio->Panned.insert(audio->Panned.end(), left.begin(), left.begin() + n);
    audio->EffectsLeft.insert(audio->EffectsLeft.end(), effectsLeft.begin(), effectsLeft.begin() + n);
    audio->EffectsRight.insert(audio->EffectsRight.end(), effectsRight.begin(), effectsRight.begin() + n);
    for (int i = 0; i < n; ++i) {
      const float loudest = std::max({std::fabs(left[i]), std::fabs(effectsLeft[i]), std::fabs(effectsRight[i])});
      if (loudest > SilenceLevel) lastSound = frames + i + 1;
      effects = effects || effectsLeft[i] != 0.0F || effectsRight[i] != 0.0F;
    }
    frames += n;
    if (frames >= gate && Synth_.ActiveVoiceCount() == 0 && frames - lastSound >= quietNeeded) break;
  }
  const auto keep = static_cast<std::size_t>(lastSound);
  std::vector<float>* parts[] = {&audio->Panned, &audio->EffectsLeft, &audio->EffectsRight};
  for (std::vector<float>* part : parts) part->resize(keep);
  if (!effects) {
    audio->EffectsLeft.clear();
    audio->EffectsRight.clear();
  }
  // The synth's first block comes out silent, whatever the note: the hit starts after it.
  const auto lead = static_cast<std::ptrdiff_t>(std::min<std::size_t>(SynthBlock, keep));
  if (std::all_of(std::begin(parts), std::end(parts), [lead](const std::vector<float>* part) {
        return part->empty() || std::all_of(part->begin(), part->begin() + lead, [](float x) { return x == 0.0F; });
      }))
    for (std::vector<float>* part : parts)
      if (!part->empty()) part->erase(part->begin(), part->begin() + lead);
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
  return Cache_[key] = {std::move(audio)};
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
  const std::int64_t end = std::min(to, hit.NaturalEnd());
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

void THitMix::AddFade(const THit& hit) {
  const std::int64_t begin = std::max(hit.Cut, hit.Onset), end = hit.End();
  if (end <= begin) return;
  MakeRoom(end);
  const TAudio& audio = *hit.Audio;
  const bool effects = !audio.EffectsLeft.empty();
  for (std::int64_t t = begin; t < end; ++t) {
    const auto i = static_cast<std::size_t>(t - hit.Onset);
    const float gain = 1.0F - static_cast<float>(t - hit.Cut) / CutFrames;
    const std::size_t at = Head_ + static_cast<std::size_t>(t - Emitted_);
    MixLeft_[at] += (audio.Panned[i] * hit.Gains.Left + (effects ? audio.EffectsLeft[i] : 0.0F)) * gain;
    MixRight_[at] += (audio.Panned[i] * hit.Gains.Right + (effects ? audio.EffectsRight[i] : 0.0F)) * gain;
  }
}

void THitMix::Place(THit& hit) {
  TCached& cached = CachedOf(hit.Key);
  hit.Audio = cached.Audio;
  if (Convolvable(hit, cached)) {
    Convolve(hit, cached);
    hit.Mixed = hit.NaturalEnd();
  } else if (hit.Cut == INT64_MAX && ExclusiveGroup(hit.Key.Note) != 0) {
    // The next of its group will likely cut it: mixed as the mix goes on, so that a cut costs little.
    hit.Mixed = hit.Onset;
    MixAhead(hit);
  } else {
    AddPlain(hit, hit.Onset, hit.Cut, 1.0F);
    if (hit.Cut != INT64_MAX) AddFade(hit);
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
  const std::int64_t to = std::min(hit.NaturalEnd(), MixedAhead_);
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
  for (THit& hit : Waiting_) Place(hit);  // no note-off came
  Waiting_.clear();
  const std::int64_t end = std::min(std::max(SoundEnd_, Emitted_), Now_ + maxFrames);
  Convolve(end);
  EmitTo(end);
}

}  // namespace pulsimo
