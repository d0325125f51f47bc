// SPDX-License-Identifier: GPL-3.0-or-later
#include "midi/xg_messages.h"

#include "midi/drum_setup.h"
#include "midi/gs_messages.h"

#include <algorithm>

namespace pulsimo {

namespace {
constexpr std::uint8_t BankSelectMsbControl = 0;
constexpr std::uint8_t BankSelectLsbControl = 32;
}  // namespace

// The bank select goes first because a module applies it only when the program change arrives.
std::array<TShortMessage, XgKitMessageCount> XgKitMessages(int kit) {
  const TXgKit k = XgKitOf(kit);
  return {ShortMessage(ControlChangeCh10, BankSelectMsbControl, k.BankMsb),
          ShortMessage(ControlChangeCh10, BankSelectLsbControl, 0), ShortMessage(ProgramChangeCh10, k.Program)};
}

// Fills the burst exactly: 3 kit messages, 11 parameters of 3 messages each, the volume and the
// note-on, 38 in all. A new row in XgDrumParams needs XgNrpnCount raised with it, which sizes the
// burst too.
TXgHitBurst XgHitBurst(int kit, const TDrumParams& params, const TXgExtras& extras, std::int32_t volume, int note,
                       std::int32_t velocity) {
  TXgHitBurst burst{};
  std::size_t i = 0;
  for (const TShortMessage word : XgKitMessages(kit)) burst[i++] = word;
  for (const TXgDrumParam& p : XgDrumParams) {
    // Index counts within whichever array Extra picks: the row for 0x14 reads
    // extras[FilterCutoff], the row for 0x18 params[PitchCoarse].
    const std::int32_t value =
        p.Extra ? extras[static_cast<std::size_t>(p.Index)] : params[static_cast<std::size_t>(p.Index)];
    // The NRPN's MSB names the parameter and its LSB the drum note, so pitch coarse of note 36 is
    // selected by 0x18, 36. The data entry has to follow, as it writes to whatever is selected
    // then.
    burst[i++] = ShortMessage(ControlChangeCh10, NrpnMsbControl, p.NrpnMsb);
    burst[i++] = ShortMessage(ControlChangeCh10, NrpnLsbControl, note);
    burst[i++] = ShortMessage(ControlChangeCh10, DataEntryMsbControl, value);
  }
  burst[i++] = ShortMessage(ControlChangeCh10, ChannelVolumeControl, volume);
  // Last, so that the note sounds with the kit, values and volume sent before it.
  burst[i++] = ShortMessage(NoteOnCh10, note, velocity);
  return burst;
}

// The parameter is masked to seven bits because a byte with its top bit set would break off the
// exclusive message.
TXgDrumSetupMessage XgDrumSetupMessage(int note, std::uint8_t parameter, int value) {
  return {0xF0, 0x43, 0x10, 0x4C, 0x30, DataByte(note), static_cast<std::uint8_t>(parameter & 0x7F), DataByte(value),
          0xF7};
}

std::vector<TXgDrumSetupMessage> XgDrumSetupMessages(int note, const TDrumParams& params, const TXgExtras& extras) {
  std::vector<TXgDrumSetupMessage> messages;
  messages.reserve(XgSetupParams.size());
  // EgDecay stands in two rows of the table, so the decay value goes out twice, as parameters 0E
  // and 0F.
  for (const TXgSetupParam& p : XgSetupParams)
    messages.push_back(XgDrumSetupMessage(
        note, p.Parameter,
        p.Extra ? extras[static_cast<std::size_t>(p.Index)] : params[static_cast<std::size_t>(p.Index)]));
  return messages;
}

std::span<const std::uint8_t> ModuleReset(TModuleProfile module) {
  if (module == TModuleProfile::Xg) return XgSystemOn;
  return GsReset;
}

// The fixed-size arrays of both modules are copied into vectors, so that callers handle messages
// of either length alike.
std::vector<TSysEx> ModuleDrumSetupMessages(const TPatternSnapshot& pattern) {
  std::vector<TSysEx> messages;
  if (pattern.Module != TModuleProfile::Xg) {
    for (const TDrumSetupMessage& m : DrumSetupMessages(pattern)) messages.emplace_back(m.begin(), m.end());
    return messages;
  }
  // Note is dereferenced unchecked: this relies on DrumSetupTracks returning only tracks that have
  // one.
  for (const TTrackSnapshot* track : DrumSetupTracks(pattern))
    for (const TXgDrumSetupMessage& m : XgDrumSetupMessages(*track->Note, track->Params, track->Xg))
      messages.emplace_back(m.begin(), m.end());
  return messages;
}

std::vector<TShortMessage> ModuleKitMessages(const TPatternSnapshot& pattern) {
  if (pattern.Module != TModuleProfile::Xg) return {KitProgramChange(pattern)};
  const auto kit = XgKitMessages(pattern.DrumKit);
  return {kit.begin(), kit.end()};
}

// The track gives only the values; the note played is the caller's. The track index is not
// checked, so it must be one the pattern has.
TModuleHitBurst ModuleHitBurst(const TPatternSnapshot& pattern, std::int32_t velocity, int note, int track) {
  const TTrackSnapshot& t = pattern.Tracks[static_cast<std::size_t>(track)];
  return ModuleHitBurst(pattern, t.Params, t.Xg, velocity, note);
}

// Words has room for XG's 38 messages. A GS hit fills only the front and leaves the rest as
// default words, so read the burst through Messages(), which stops at Count.
TModuleHitBurst ModuleHitBurst(const TPatternSnapshot& pattern, const TDrumParams& params, const TXgExtras& extras,
                               std::int32_t velocity, int note) {
  TModuleHitBurst burst;
  if (pattern.Module == TModuleProfile::Xg) {
    const TXgHitBurst xg = XgHitBurst(pattern.DrumKit, params, extras, pattern.Volume, note, velocity);
    std::copy(xg.begin(), xg.end(), burst.Words.begin());
    burst.Count = XgHitMessageCount;
  } else {
    const THitBurst gs = HitBurst(KitProgramChange(pattern), params, pattern.Volume, note, velocity);
    std::copy(gs.begin(), gs.end(), burst.Words.begin());
    burst.Count = HitMessageCount;
  }
  return burst;
}

}  // namespace pulsimo
