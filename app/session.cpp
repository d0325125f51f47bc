// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/session.h"

#include <cmath>
#include <cstdio>

#include <exception>
#include <thread>
#include <utility>

#include "core/default_drum_params.h"
#include "core/drum_lists.h"
#include "core/translation.h"
#include "midi/drum_setup.h"
#include "midi/gs_drum_part.h"
#include "midi/gs_messages.h"
#include "midi/xg_messages.h"
#include "sequencer/audition_lane.h"
#include "sequencer/step_bytes.h"
#include "sequencer/step_interval.h"

namespace pulsimo {

namespace {
// A tempo as a user reads it: 173, 120.5.
std::string FormatTempo(double bpm) {
  char text[32];
  std::snprintf(text, sizeof text, "%.6g", std::round(bpm * 100) / 100);
  return text;
}
}  // namespace

TSession::TSession(TEditHistory& history, TTransport& transport, TDeviceChoice& deviceChoice,
                   TSpacedSender& drumSetupSender, TProgramSettings& settings, TSynthOutputService& synth,
                   IMessageBoxes& boxes, std::vector<TKeyPort> keyPorts, std::filesystem::path examples,
                   TDrumSetupReader* drumSetupReader)
    : History_(history),
      Transport_(transport),
      DeviceChoice_(deviceChoice),
      DrumSetupSender_(drumSetupSender),
      DrumSetupReader_(drumSetupReader),
      Settings_(settings),
      Synth_(synth),
      Boxes_(boxes),
      KeyPorts_(std::move(keyPorts)),
      KeyHits_(history.Pattern()),
      Document_(history, settings, boxes, std::move(examples)) {
  for (const TKeyPort& port : KeyPorts_)
    if (port.System == "JACK" && port.Keys) port.Keys->SetPlayer(&KeyHits_);
}

TSession::~TSession() {
  for (const TKeyPort& port : KeyPorts_)
    if (port.System == "JACK" && port.Keys) port.Keys->SetPlayer(nullptr);
}

void TSession::UpdateKeyHits() {
  // The JACK port, or the built-in synth rendering in the JACK client's cycle.
  const bool inCycle =
      (TransportSource_ && TransportSource_->HoldsDevice()) || (SynthIsTheDevice() && Synth_.AudioDriver() == "jack");
  KeyHits_.SetActive(inCycle && !Settings_.ChangedOnly() && !KeysMayChoose_);
}

void TSession::KeysMayChoose(bool may) {
  KeysMayChoose_ = may;
  UpdateKeyHits();
}

void TSession::Start() {
  History_.SetModule(Settings_.Module());
  // A failure is reported, and the rest of the start still runs, so that the program works.
  try {
    DeviceChoice_.OpenOutput();
  } catch (const std::exception& e) {
    Boxes_.ShowError(e.what());
  }
  DeviceChoice_.Port().SetChangedOnly(Settings_.ChangedOnly());
  UpdateKeyHits();
  for (const TKeyPort& port : KeyPorts_)
    if (port.Keys) port.Keys->SetEnabled(Settings_.MidiInput());
  // The source the user connected last time, if it is there.
  if (const std::string source = Settings_.InputSource(); !source.empty()) ConnectInput(source);
}

void TSession::Close() {
  StopGettingDrumSetup();
  try {
    if (Transport_.Playing()) Transport_.Stop();
    // What the drum setup had left still goes a module's gap apart (a second at most).
    DrumSetupSender_.FinishSpaced([](std::chrono::nanoseconds gap) { std::this_thread::sleep_for(gap); });
  } catch (const std::exception& e) {
    Boxes_.ShowError(e.what());
  }
  // A settings file that cannot be written is reported; the program closes
  // all the same, or it could never be closed.
  try {
    DeviceChoice_.CloseOutput();
  } catch (const std::exception& e) {
    Boxes_.ShowError(e.what());
  }
}

void TSession::Play() {
  if (Transport_.Playing()) return;
  // Following, Play starts the transport; play itself starts once it rolls.
  if (FollowTransport() && TransportKnown()) {
    TransportSource_->StartTransport();
    return;
  }
  Transport_.Follow(nullptr);
  StartPlaying();
}

void TSession::StartPlaying() {
  // A device that went away is opened again first, so Play is heard once it is back.
  if (DeviceChoice_.DeviceLost()) DeviceChoice_.SwitchDevice();
  // The clock's thread sends from here on, alone: what the drum setup had left goes first.
  DrumSetupSender_.Finish();
  StopGettingDrumSetup();
  // A JACK device's steps lie on the server's frames.
  Transport_.PlayOnFrames(TransportSource_ && TransportSource_->HoldsDevice() ? TransportSource_ : nullptr);
  UpdateKeyHits();
  Transport_.Play();
}

void TSession::Stop() {
  if (FollowTransport() && Transport_.Following()) {
    TransportSource_->StopTransport();
    StopAsked_ = true;
  }
  Transport_.Stop();
  // The device may be switched off before the next Play: it gets everything again.
  DeviceChoice_.Port().ForgetSent();
}

std::optional<int> TSession::SoundingStep() const {
  return Transport_.Playing() ? Transport_.SoundingStep() : std::nullopt;
}

bool TSession::Hear(int track) { return Transport_.Audition(track); }

void TSession::HearChoice(int track) {
  if (Settings_.AuditionOnChoice() && !Playing()) Hear(track);
}

void TSession::TryValues(int track, const TDrumParams& params) {
  History_.Preview(track, params);
  if (!Playing()) Hear(track);
}

void TSession::TryValues(int track, const TDrumParams& params, const TXgExtras& xg) {
  History_.Preview(track, params, xg);
  if (!Playing()) Hear(track);
}

void TSession::EndTrying() { History_.EndPreview(); }

TKeyPlayed TSession::Key(const TKeyEvent& key, std::optional<int> choosing) {
  TKeyPlayed played;
  played.Note = key.Note;
  if (!key.On) {
    if (!key.Heard) Transport_.Audition(KeyReleaseAudition(key.Note));
    return played;
  }
  played.Instrument = InstrumentOfNote(key.Note);
  // Chosen first, so the key sounds as the track now plays it.
  if (choosing && played.Instrument) {
    History_.Edit([&](TDrumPattern& p) { ChooseInstrument(p, *choosing, *played.Instrument); });
    played.Chosen = choosing;
  }
  played.NotInList = choosing && !played.Instrument;
  const TKeyAudition audition = KeyPressAudition(Pattern().Snapshot(), key.Note, key.Velocity, played.Chosen);
  if (!key.Heard) Transport_.Audition(audition.Audition);
  played.Track = audition.Track;
  return played;
}

void TSession::SwitchDevice() {
  if (Playing()) return;
  DrumSetupSender_.Finish();  // what was meant for the old device
  StopGettingDrumSetup();     // the answers would come from another
  DeviceChoice_.SwitchDevice();
  UpdateKeyHits();
}

void TSession::RefreshDevices() {
  if (!Playing()) DeviceChoice_.RefreshDevices();
}

void TSession::WatchServers() {
  UpdateKeyHits();  // the device may have gone with its server
  const auto now = std::chrono::steady_clock::now();
  if (now - LastRejoin_ < std::chrono::seconds(1)) return;
  LastRejoin_ = now;
  if (DeviceChoice_.Port().Rejoin())
    if (const std::string source = Settings_.InputSource(); !source.empty()) ConnectInput(source);
}

bool TSession::SynthIsTheDevice() const { return DeviceChoice_.ChosenDevice() == SynthDeviceName; }

bool TSession::KitMissing(int kit) const {
  if (!SynthIsTheDevice()) return false;
  if (Settings_.Module() != TModuleProfile::Xg) return Synth_.KitMissing(KitProgram(kit));
  // XG's SFX kits play the synth's SFX kit.
  const TXgKit xg = XgKitOf(kit);
  return Synth_.KitMissing(xg.BankMsb == 126 ? GsSfxProgram : xg.Program);
}

std::optional<TSlowSteps> TSession::SlowStepsNews() {
  const std::optional<std::uint32_t> interval = StepIntervalForTempoText(Pattern().Tempo()).Interval;
  std::int64_t bytes = 0;
  // The built-in synth has no cable.
  if (!SynthIsTheDevice() && interval && *interval > 0)
    bytes = BusiestStepBytes(Pattern().Snapshot(), Settings_.ChangedOnly());
  if (!interval || FitsFivePinStep(bytes, *interval)) {
    SlowStepsTold_ = false;
    return std::nullopt;
  }
  if (SlowStepsTold_) return std::nullopt;
  SlowStepsTold_ = true;
  return TSlowSteps{bytes, FivePinTime(bytes), *interval, Settings_.ChangedOnly()};
}

std::optional<std::string> TSession::GetDrumSetup(std::function<void(const std::string&)> told) {
  if (!DrumSetupReader_ || Playing() || DrumSetupReader_->Reading()) return std::nullopt;
  const std::vector<int> notes = NotesOnTracks(Pattern().Content());
  if (notes.empty()) return std::string(_("No track has an instrument: there is no drum setup"));
  DrumSetupSender_.Finish();  // one series on the cable at a time
  std::vector<TExclusiveInput*> inputs;
  for (const TKeyPort& port : KeyPorts_)
    if (port.Keys) inputs.push_back(&port.Keys->Exclusive());
  DrumSetupTold_ = std::move(told);
  DrumSetupReader_->Read(notes, inputs, [this](const TDrumSetupReading& read) {
    // Into the pattern as it is now: only the values read change.
    if (read.Values() > 0) History_.Edit([&](TDrumPattern& p) { p.SetContent(WithDrumSetupRead(p.Content(), read)); });
    if (const auto told = std::exchange(DrumSetupTold_, nullptr)) told(DrumSetupReadingText(read));
  });
  return std::nullopt;
}

void TSession::StopGettingDrumSetup() {
  if (!GettingDrumSetup()) return;
  DrumSetupReader_->Cancel();
  if (const auto told = std::exchange(DrumSetupTold_, nullptr))
    told(_("The drum setup's reading stopped: nothing was applied"));
}

bool TSession::HasDrumSetup() const { return !ModuleDrumSetupMessages(Pattern().Snapshot()).empty(); }

TDrumSetupSent TSession::SendDrumSetup() {
  if (Playing()) return {};
  const TPatternSnapshot snapshot = Pattern().Snapshot();
  const std::vector<TSysEx> setup = ModuleDrumSetupMessages(snapshot);
  if (setup.empty()) return {};
  // The kit first: a module sets a kit up afresh when it is chosen.
  std::vector<std::vector<std::uint8_t>> messages;
  for (const TShortMessage kit : ModuleKitMessages(snapshot)) {
    const TShortBytes bytes = BytesOf(kit);
    messages.emplace_back(bytes.Span().begin(), bytes.Span().end());
  }
  messages.insert(messages.end(), setup.begin(), setup.end());
  DrumSetupSender_.Send(std::move(messages), DrumSetupSpacing);
  return {true, static_cast<int>(setup.size()), DrumSetupSpacing};
}

TExportJob TSession::Export(TRenderFormat format, const std::filesystem::path& file,
                            const TExportChoice& choice) const {
  TExportOptions options;
  std::int64_t steps = std::int64_t{choice.Bars} * StepCount;
  std::optional<TSoundFontPaths> fonts = Synth_.SoundFonts();
  switch (format) {
    case TRenderFormat::Midi: options.Sends = {Settings_.ChangedOnly(), choice.DrumSetup}; break;
    case TRenderFormat::Wav:
      options.Loop = choice.Loop;
      options.Samples = choice.Samples;
      break;
    case TRenderFormat::DrumSetup:
      steps = 0;
      fonts.reset();
      break;
    case TRenderFormat::Text: break;
  }
  return TExportJob(Pattern(), format, file, steps, std::move(fonts), std::move(options));
}

TUserSoundFont TSession::CheckSoundFont(const std::string& file) const { return UserSoundFont(file); }

void TSession::UseSoundFont(const std::string& file, const TSoundFontPaths& fonts, TSoundFontLoad& load) {
  std::unique_ptr<TGsDrumSynth> loaded = load.TakeSynth();
  // Loaded before it is remembered: one FluidSynth cannot load is refused,
  // and the setting and the playing synth stay as they were.
  if (!loaded) {
    Boxes_.ShowMessage(load.Problem());
    return;
  }
  Settings_.SetSoundFont(file);
  Synth_.UseSoundFonts(fonts, std::move(loaded));
  // The synth playing now takes it at once, through a switch to itself.
  if (!Playing() && SynthIsTheDevice()) SwitchDevice();
}

std::filesystem::path TSession::SoundFontFolder() const {
  if (const std::string chosen = Settings_.SoundFont(); !chosen.empty())
    return std::filesystem::path(chosen).parent_path();
  for (const std::filesystem::path& installed : SoundFontFolders()) {
    std::error_code ec;
    if (std::filesystem::is_directory(installed, ec)) return installed;
  }
  return {};
}

bool TSession::SetModule(TModuleProfile module) {
  if (Playing()) return false;
  if (module == Settings_.Module()) return true;
  Settings_.SetModule(module);
  History_.SetModule(module);
  DrumSetupSender_.Finish();  // what the drum setup had left goes before the reset
  TMidiPort& port = DeviceChoice_.Port();
  port.ForgetSent();
  port.Send(TMessageClock::now(), ModuleReset(module));
  return true;
}

void TSession::SetChangedOnly(bool on) {
  DeviceChoice_.Port().SetChangedOnly(on);
  Settings_.SetChangedOnly(on);
  UpdateKeyHits();
  SlowStepsTold_ = false;  // the steps' bytes are others now
}

bool TSession::TransportKnown() const { return TransportSource_ && TransportSource_->WindowPosition().Known; }

void TSession::SetFollowTransport(bool on) {
  Settings_.SetFollowTransport(on);
  if (!on) Transport_.Follow(nullptr);  // what plays goes on, on its own grid
}

std::optional<std::string> TSession::WatchTransport() {
  if (!FollowTransport() || !TransportSource_) return std::nullopt;
  const TTransportPosition position = TransportSource_->WindowPosition();
  if (!position.Known) {
    // No server (or it went): nothing to follow, and Play plays on its own.
    if (Transport_.Playing() && Transport_.Following()) Stop();
    if (!Transport_.Playing()) Transport_.Follow(nullptr);
    return std::nullopt;
  }
  // After Stop, the transport stands from a cycle on: until one shows it, it does not start play again.
  if (!position.Rolling) StopAsked_ = false;
  if (StopAsked_) return std::nullopt;
  std::optional<std::string> news;
  const TFollowedTempo tempo = FollowedTempo(position, static_cast<std::int32_t>(Transport_.Grid().Divisor));
  if (tempo.Held && position.BeatsPerMinute != ToldHeldTempo_) {
    ToldHeldTempo_ = position.BeatsPerMinute;
    news = Format(_("The JACK transport's tempo %1 is outside 1 to 999: the steps follow %2"),
                  {FormatTempo(position.BeatsPerMinute), FormatTempo(tempo.BeatsPerMinute)});
  } else if (!tempo.Held) {
    ToldHeldTempo_ = 0;
  }
  if (position.Rolling && !Transport_.Playing()) {
    Transport_.Follow(TransportSource_);
    StartPlaying();
    if (!news)
      news = position.Bars ? Format(_("Playing with the JACK transport at the timebase master's %1 BPM"),
                                    {FormatTempo(tempo.BeatsPerMinute)})
                           : std::string(_("Playing with the JACK transport at the pattern's tempo"));
  } else if (!position.Rolling && Transport_.Playing() && Transport_.Following()) {
    Transport_.Stop();
    DeviceChoice_.Port().ForgetSent();
  }
  return news;
}

void TSession::SetMidiInput(bool on) {
  for (const TKeyPort& port : KeyPorts_)
    if (port.Keys) port.Keys->SetEnabled(on);
  Settings_.SetMidiInput(on);
}

std::vector<std::string> TSession::InputSources() const {
  std::vector<std::string> sources;
  for (const TKeyPort& port : KeyPorts_)
    for (const std::string& source : port.Sources ? port.Sources() : std::vector<std::string>{})
      sources.push_back(port.System + ":" + source);
  return sources;
}

bool TSession::ConnectInput(const std::string& source) {
  for (const TKeyPort& port : KeyPorts_) {
    const std::string prefix = port.System + ":";
    if (source.rfind(prefix, 0) != 0 || !port.Connect) continue;
    if (!port.Connect(source.substr(prefix.size()))) return false;
    Settings_.SetInputSource(source);
    return true;
  }
  return false;
}

}  // namespace pulsimo
