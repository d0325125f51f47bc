// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/document.h"
#include "app/export_job.h"
#include "app/sound_font_load.h"
#include "core/edit_history.h"
#include "core/message_boxes.h"
#include "device_choice/device_choice.h"
#include "files/program_settings.h"
#include "input/key_event.h"
#include "input/key_port.h"
#include "output/synth/sound_fonts.h"
#include "output/synth/synth_output_service.h"
#include "output/transport_position.h"
#include "sequencer/drum_setup_reader.h"
#include "sequencer/key_hits.h"
#include "sequencer/spaced_sender.h"
#include "sequencer/transport.h"

namespace pulsimo {

// What a key from a MIDI keyboard did.
struct TKeyPlayed {
  int Note = 0;
  std::optional<int> Instrument;  // the note's entry in the instrument list, if it has one
  std::optional<int> Track;       // the track whose values it was heard with
  std::optional<int> Chosen;      // the track whose instrument it chose
  bool NotInList = false;         // it was to choose, but the list has no such note
};

// The busiest step takes longer on a 5-pin MIDI cable than a step lasts.
struct TSlowSteps {
  std::int64_t Bytes = 0;
  std::chrono::microseconds CableTime{};
  std::uint32_t StepMs = 0;
  bool ChangedOnly = false;  // already sending only changed values
};

// How Tools > Send drum setup went.
struct TDrumSetupSent {
  bool Sent = false;  // false: no track has an instrument, or it is playing
  int Messages = 0;   // drum setup messages, after the kit
  std::chrono::milliseconds Gap{};
};

// What the program does, whatever shows it: Play and Stop, a track heard, a
// key from the keyboard, the document and its exports (always of a copy),
// the drum setup sent, the device and the SoundFont chosen, the settings'
// switches and what the outputs report. The window's controllers call it;
// the program's tests drive it with fakes and no window.
//
// Threads: the user-interface thread only. The sender role of the output
// goes to the step clock's thread with Play and comes back with Stop (the
// transport hands it over); so whatever would send while playing (a device
// switch, the drum setup, a refresh of the device list) is refused here.
class TSession {
 public:
  // synth: the built-in synth's service, whether or not it is a device.
  // examples: the folder of the example patterns.
  TSession(TEditHistory& history, TTransport& transport, TDeviceChoice& deviceChoice, TSpacedSender& drumSetupSender,
           TProgramSettings& settings, TSynthOutputService& synth, IMessageBoxes& boxes, std::vector<TKeyPort> keyPorts,
           std::filesystem::path examples = {}, TDrumSetupReader* drumSetupReader = nullptr);
  // Takes the keys' player back from the JACK input.
  ~TSession();
  TSession(const TSession&) = delete;
  TSession& operator=(const TSession&) = delete;

  // Start-up: the output opened (the device choice's own messages and
  // pauses), the remembered switches applied to the output and the input,
  // the remembered input source connected when it is there.
  void Start();
  // The close sequence: stops, sends what the drum setup had left, closes
  // the output and writes the settings. Throws std::runtime_error when the
  // settings cannot be written; the output is closed by then.
  void Close();

  TEditHistory& History() { return History_; }
  // The program's first run (no settings file yet): the window says how to begin.
  bool FirstRun() const { return Settings_.FirstRun(); }
  const TDrumPattern& Pattern() const { return History_.Pattern(); }
  TDocument& Document() { return Document_; }
  IMessageBoxes& Boxes() { return Boxes_; }

  // The transport. Play first opens again a device that went away.
  void Play();
  void Stop();
  bool Playing() const { return Transport_.Playing(); }
  std::optional<int> SoundingStep() const;

  // One hit of a track, stopped or playing; stores nothing. False when it sends nothing.
  bool Hear(int track);
  // A choice just made in a list (an instrument, a kit: track 0), when
  // stopped and the setting says so.
  void HearChoice(int track);
  // Values tried for a track (the NRPN dialog): heard as its own until
  // EndTrying, and at once when stopped.
  void TryValues(int track, const TDrumParams& params);
  // The same with the five XG values tried too.
  void TryValues(int track, const TDrumParams& params, const TXgExtras& xg);
  void EndTrying();
  // A key: heard as the first track that holds its note plays it; with
  // choosing, it first chooses that track's instrument (one step of undo)
  // and is heard as that track now plays it.
  // A key already heard where it was received is only chosen and told.
  TKeyPlayed Key(const TKeyEvent& key, std::optional<int> choosing);
  // Whether a key may choose an instrument now (an open list, Choose by
  // key): then no key is sounded before the window has chosen.
  void KeysMayChoose(bool may);

  // The device: a switch to the device chosen in the list, and the list
  // read again; both refused while playing.
  void SwitchDevice();
  void RefreshDevices();
  // Whether the device chosen is the built-in synth.
  bool SynthIsTheDevice() const;
  // What the output met since last asked, as a status text.
  std::optional<std::string> OutputNews() { return DeviceChoice_.OutputNews(); }
  // Asked often (the window's output watch): once a second, a server that
  // went away or was not there is joined again once it is back, the
  // program's own ports with it, and the remembered MIDI source connected again.
  void WatchServers();
  // The synth's notice of a kit its SoundFonts lack, once.
  std::optional<std::string> KitNotice() { return Synth_.TakeKitNotice(); }
  // Whether kit (an index of the kit list) is missing from what plays: only the synth can lack one.
  bool KitMissing(int kit) const;
  // The busiest step outlasts a step on a 5-pin cable: told once, until the
  // steps fit again or the setting changes; never for the synth.
  std::optional<TSlowSteps> SlowStepsNews();

  // The drum setup: whether there is one (a track with an instrument), and
  // sent to the device, the kit first, a module's gap apart (stopped only).
  bool HasDrumSetup() const;
  TDrumSetupSent SendDrumSetup();
  // Tools > Get drum setup from module: the device asked for the six values
  // of each track's note, the answers taken from the MIDI inputs (stopped
  // only). Once done, what came back goes into the tracks as one step of
  // undo and told(what came back) is called. Returns what to tell at once
  // when it cannot start (no track with an instrument); none when it has.
  // Play, a device switch and the end stop it, nothing applied.
  std::optional<std::string> GetDrumSetup(std::function<void(const std::string&)> told);
  bool GettingDrumSetup() const { return DrumSetupReader_ && DrumSetupReader_->Reading(); }
  // An export of the pattern as it is now.
  TExportJob Export(TRenderFormat format, const std::filesystem::path& file, const TExportChoice& choice) const;

  // The SoundFonts the synth plays; none when none is installed.
  std::optional<TSoundFontPaths> SoundFonts() const { return Synth_.SoundFonts(); }
  // Whether a file can be used as a SoundFont, and why not.
  TUserSoundFont CheckSoundFont(const std::string& file) const;
  // The synth loaded for a SoundFont the user chose plays from now on, and
  // is remembered; one that could not be loaded is told and changes nothing.
  // The synth that plays now takes it at once when stopped.
  void UseSoundFont(const std::string& file, const TSoundFontPaths& fonts, TSoundFontLoad& load);
  // Where a SoundFont dialog starts: the last one chosen, else the installed ones.
  std::filesystem::path SoundFontFolder() const;

  // The settings' switches, remembered in the settings file.
  bool AuditionOnChoice() const { return Settings_.AuditionOnChoice(); }
  void SetAuditionOnChoice(bool on) { Settings_.SetAuditionOnChoice(on); }
  bool StartWithBasicKit() const { return Settings_.StartWithBasicKit(); }
  void SetStartWithBasicKit(bool on) { Settings_.SetStartWithBasicKit(on); }
  bool ChangedOnly() const { return Settings_.ChangedOnly(); }
  void SetChangedOnly(bool on);
  // The module the program speaks to (remembered): heard from the next hit
  // on, and the device reset for it at once. Refused while playing.
  TModuleProfile Module() const { return Settings_.Module(); }
  bool SetModule(TModuleProfile module);
  // Settings > Follow JACK transport: play starts and stops with the
  // transport, and steps where it is (a timebase master's bars and tempo).
  // Play and Stop then start and stop the transport. Without a JACK server
  // the pattern plays on its own.
  bool FollowTransport() const { return Settings_.FollowTransport(); }
  void SetFollowTransport(bool on);
  // The JACK client whose transport is followed (none: nothing to follow).
  void UseTransportSource(ITransportSource* source) {
    TransportSource_ = source;
    UpdateKeyHits();
  }
  bool CanFollowTransport() const { return TransportSource_ != nullptr; }
  // Asked often while following: starts and stops play as the transport
  // rolls and stands. Returns what to tell (play started with the
  // transport, at which tempo; a master's tempo the pattern cannot take).
  std::optional<std::string> WatchTransport();
  bool MidiInput() const { return Settings_.MidiInput(); }
  void SetMidiInput(bool on);
  // The MIDI sources there are now ("JACK:client:port"), the one connected
  // last, and a connection (remembered); false when the source is not there.
  std::vector<std::string> InputSources() const;
  std::string InputSource() const { return Settings_.InputSource(); }
  bool ConnectInput(const std::string& source);

 private:
  TEditHistory& History_;
  TTransport& Transport_;
  TDeviceChoice& DeviceChoice_;
  TSpacedSender& DrumSetupSender_;
  TDrumSetupReader* DrumSetupReader_;
  void StopGettingDrumSetup();
  std::function<void(const std::string&)> DrumSetupTold_;
  TProgramSettings& Settings_;
  TSynthOutputService& Synth_;
  IMessageBoxes& Boxes_;
  std::vector<TKeyPort> KeyPorts_;
  // A key on the JACK input sounds in its own cycle while the JACK port (or
  // the built-in synth rendering in the JACK client) is the device, every
  // value goes whole and no key is to choose.
  TKeyHits KeyHits_;
  bool KeysMayChoose_ = false;
  void UpdateKeyHits();
  TDocument Document_;
  ITransportSource* TransportSource_ = nullptr;
  double ToldHeldTempo_ = 0;  // the master's tempo last told as out of range
  bool StopAsked_ = false;    // Stop stopped the transport; it has not been seen standing yet
  void StartPlaying();
  bool TransportKnown() const;
  bool SlowStepsTold_ = false;  // until the steps fit again or the setting changes
  std::chrono::steady_clock::time_point LastRejoin_{};
};

}  // namespace pulsimo
