// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QGuiApplication>
#include <QTimer>
#include <filesystem>
#include <memory>

#include "app/session.h"
#include "core/drum_pattern.h"
#include "core/edit_history.h"
#include "core/message_boxes.h"
#include "device_choice/device_choice.h"
#include "output/output_port.h"
#include "output/output_service.h"
#include "output/synth/sound_fonts.h"
#include "sequencer/spaced_sender.h"
#include "sequencer/step_clock.h"
#include "sequencer/step_sequencer.h"
#include "sequencer/transport.h"
#include "ui/main_window/form1.h"
#include "ui/nrpn_dialog/form2.h"
#include "ui/startup/start_up_boxes.h"
#include "ui/startup/views_qt.h"
#include "ui/widgets/session_end.h"

namespace pulsimo {

// The platform services the program runs on: the real ones in the window
// program, fakes in tests and in the picture tool.
struct TProgramServices {
  IMidiOutputService& Output;
  IStepClock& Clock;
  IWaits& Waits;
  TProgramSettings& Settings;  // read already
  // The built-in synth, for the SoundFont choice; none in tests that have no synth.
  TSynthOutputService* Synth = nullptr;
  // Why the SoundFont the settings name cannot be used; shown after start-up.
  // One the synth cannot load (it plays the installed ones instead) is shown
  // once it has tried, and forgotten too.
  std::string SoundFontProblem;
  // What the status bar tells at start-up of the outputs (a back end that cannot be used).
  std::vector<std::string> OutputNotices = {};
  // The MIDI input ports "Pulsimo:in"; none in tests that have no input.
  std::vector<TKeyPort> KeyPorts = {};
  // The folder of the example patterns.
  std::filesystem::path ExamplesFolder = {};
  // The JACK transport, for Settings > Follow JACK transport; none: nothing to follow.
  ITransportSource* Transport = nullptr;
};

// The SoundFont the settings remember, checked: its fonts, or none with the
// reason it cannot be used, and then the settings forget it at once, so the
// next start is silent. None without a remembered one.
TUserSoundFont RememberedSoundFont(TProgramSettings& settings);

// The program's parts, owned for the whole run. They come to life in start-up
// order and go in the reverse order: the dialog first, the main window last,
// the clock stopped before the port and the pattern it reads go away.
class TProgram {
 public:
  TProgram(IMessageBoxes& boxes, const TProgramServices& services);
  ~TProgram();
  TProgram(const TProgram&) = delete;
  TProgram& operator=(const TProgram&) = delete;

  // Start-up: the main window's creation handler (open the output and show its
  // messages, bind the controls, the default parameters), then the dialog,
  // created hidden. Showing the main window is the caller's next step; of
  // start-up's boxes, the first comes at once and the others once the window is up.
  void Start();

  // The end of the session (log-off, shutdown, a termination signal, the
  // event loop quitting) runs the close sequence, as closing the window does.
  // Call it before Start: an end during start-up closes the box that is open
  // and leaves EndRequested set, so the window is never shown.
  void WatchSessionEnd(QGuiApplication& app);
  bool EndRequested() const { return EndRequested_; }

  TDrumPattern& Pattern() { return Pattern_; }
  TEditHistory& History() { return History_; }
  TForm1& Form1() { return *Form1_; }
  TForm2& Form2() { return Form1_->Form2(); }
  TMidiPort& Port() { return *Port_; }
  TDeviceChoice& DeviceChoice() { return *DeviceChoice_; }
  TTransport& Transport() { return *Transport_; }
  TSession& Session() { return *Session_; }

 private:
  TStartUpBoxes Boxes;  // every part's, so that start-up shows one box before the window
  TDrumPattern Pattern_;
  TEditHistory History_{Pattern_};
  std::unique_ptr<TForm1> Form1_;
  std::unique_ptr<TComboDeviceList> DeviceList_;
  std::unique_ptr<TStatusPanelText> Status_;
  std::unique_ptr<TMidiPort> Port_;
  std::unique_ptr<TDeviceChoice> DeviceChoice_;
  std::unique_ptr<TStepSequencer> Sequencer_;
  std::unique_ptr<TWindowTransportView> TransportView_;
  std::unique_ptr<TEventLoopLaterCalls> Later_;
  // The drum setup's own later calls, so cancelling them leaves the transport's.
  std::unique_ptr<TEventLoopLaterCalls> SetupLater_;
  std::unique_ptr<TSpacedSender> DrumSetupSender_;
  std::unique_ptr<TEventLoopLaterCalls> ReadLater_;
  std::unique_ptr<TDrumSetupReader> DrumSetupReader_;
  std::unique_ptr<TTransport> Transport_;
  // The synth's service when the program has none of its own (tests): no SoundFont, no device.
  std::unique_ptr<TSynthOutputService> NoSynth_;
  TSynthOutputService& Synth_;
  std::unique_ptr<TSession> Session_;
  std::unique_ptr<TSessionEnd> SessionEnd_;
  std::string SoundFontProblem_;
  std::vector<std::string> OutputNotices_;
  TProgramSettings& Settings_;
  QTimer* FontWatch_ = nullptr;
  std::vector<TKeyPort> KeyPorts_;
  bool Started_ = false;
  bool EndRequested_ = false;
};

}  // namespace pulsimo
