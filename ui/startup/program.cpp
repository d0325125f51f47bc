// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/startup/program.h"

#include <QApplication>
#include <QSocketNotifier>

#include "core/default_drum_params.h"
#include "output/synth/synth_output_service.h"
#include "ui/startup/application.h"
#include "ui/widgets/handler_guard.h"

namespace pulsimo {

namespace {
// What the program forgets is written at once.
void SaveNow(TProgramSettings& settings) {
  try {
    settings.Save();
  } catch (const std::exception&) {
    // Written again at close, where a failure is told.
  }
}
}  // namespace

TUserSoundFont RememberedSoundFont(TProgramSettings& settings) {
  const std::string chosen = settings.SoundFont();
  if (chosen.empty()) return {};
  TUserSoundFont font = UserSoundFont(chosen);
  if (!font.Fonts) {
    settings.ForgetSoundFont();
    SaveNow(settings);
  }
  return font;
}

TProgram::TProgram(IMessageBoxes& boxes, const TProgramServices& services)
    : Boxes(boxes),
      Form1_(std::make_unique<TForm1>(Boxes)),
      NoSynth_(services.Synth ? nullptr : std::make_unique<TSynthOutputService>(TSynthOutputConfig{})),
      Synth_(services.Synth ? *services.Synth : *NoSynth_),
      Settings_(services.Settings) {
  DeviceList_ = std::make_unique<TComboDeviceList>(*Form1_->MIDIDev);
  Status_ = std::make_unique<TStatusPanelText>(*Form1_->StatusPanel);
  Port_ = std::make_unique<TMidiPort>(services.Output);
  DeviceChoice_ =
      std::make_unique<TDeviceChoice>(*Port_, *DeviceList_, *Status_, Boxes, services.Waits, services.Settings);
  Sequencer_ = std::make_unique<TStepSequencer>(Pattern_, *Port_);
  TransportView_ = std::make_unique<TWindowTransportView>(*Form1_);
  Later_ = std::make_unique<TEventLoopLaterCalls>();
  Transport_ = std::make_unique<TTransport>(Pattern_, *Sequencer_, Port_->Sender(), services.Clock, *TransportView_,
                                            Boxes, Later_.get());
  SetupLater_ = std::make_unique<TEventLoopLaterCalls>();
  DrumSetupSender_ = std::make_unique<TSpacedSender>(*Port_, *SetupLater_);
  ReadLater_ = std::make_unique<TEventLoopLaterCalls>();
  DrumSetupReader_ = std::make_unique<TDrumSetupReader>(*Port_, *ReadLater_);
  Session_ = std::make_unique<TSession>(History_, *Transport_, *DeviceChoice_, *DrumSetupSender_, Settings_, Synth_,
                                        Boxes, services.KeyPorts, services.ExamplesFolder, DrumSetupReader_.get());
  Session_->UseTransportSource(services.Transport);
  KeepQtSettingsBeside(services.Settings.File());
  SoundFontProblem_ = services.SoundFontProblem;
  KeyPorts_ = services.KeyPorts;
  OutputNotices_ = services.OutputNotices;
}

TProgram::~TProgram() {
  SessionEnd_.reset();
  // The window and its controllers first: they show the session's parts.
  Form1_.reset();
  Session_.reset();
  Transport_.reset();  // stops the clock if it still runs
  Later_.reset();
  DrumSetupSender_.reset();
  SetupLater_.reset();
  DrumSetupReader_.reset();
  ReadLater_.reset();
  Sequencer_.reset();
  DeviceChoice_.reset();
  Port_.reset();
  TransportView_.reset();
  Status_.reset();
  DeviceList_.reset();
}

void TProgram::Start() {
  if (Settings_.StartWithBasicKit()) {
    Pattern_.SetContent(NewPatternContent(true));
    History_.Forget();
  }
  Boxes.Hold();
  Form1_->FormCreate(*Session_);
  // Keys are taken on the window's thread as soon as a port hands one over.
  for (const TKeyPort& port : KeyPorts_) {
    if (!port.Keys || port.Keys->WakeFd() < 0) continue;
    auto* notifier = new QSocketNotifier(port.Keys->WakeFd(), QSocketNotifier::Read, Form1_.get());
    TKeyInput* keys = port.Keys;
    QObject::connect(notifier, &QSocketNotifier::activated, Form1_.get(), [this, keys] {
      keys->Take([this](const TKeyEvent& key) { RunHandler(Boxes, [&] { Form1_->KeyReceived(key); }); });
    });
  }
  Started_ = true;
  if (!OutputNotices_.empty()) Form1_->StatusPanel->setText(QString::fromStdString(OutputNotices_.front()));
  // The program goes on with the installed SoundFonts.
  if (!SoundFontProblem_.empty() && !EndRequested_) Boxes.ShowMessage(SoundFontProblem_);
  // and with the defaults, once, when the settings file could not be read.
  if (const std::optional<std::string> problem = Settings_.ReadProblem(); problem && !EndRequested_)
    Boxes.ShowMessage(*problem);
  // The rest of start-up's boxes once the window is up.
  QTimer::singleShot(0, Form1_.get(), [this] {
    if (!EndRequested_) Boxes.Release();
  });
  if (NoSynth_) return;
  FontWatch_ = new QTimer(Form1_.get());
  QObject::connect(FontWatch_, &QTimer::timeout, Form1_.get(), [this] {
    if (Synth_.Loading()) return;
    FontWatch_->stop();
    if (const std::optional<std::string> problem = Synth_.TakeFontProblem()) {
      Settings_.ForgetSoundFont();
      SaveNow(Settings_);
      if (!EndRequested_) Boxes.ShowMessage(*problem);
    }
  });
  FontWatch_->start(100);
}

void TProgram::WatchSessionEnd(QGuiApplication& app) {
  TForm1* form1 = Form1_.get();
  SessionEnd_ = std::make_unique<TSessionEnd>();
  // An open dialog or message box goes first (it stores nothing), then the
  // window's close runs the close sequence and the event loop ends.
  const auto end = [this, form1] {
    EndRequested_ = true;
    for (int i = 0; i < 8 && QApplication::activeModalWidget(); ++i) QApplication::activeModalWidget()->close();
    if (!Started_) return;  // start-up goes on to its end, then the caller closes
    form1->close();
    QCoreApplication::quit();
  };
  QObject::connect(SessionEnd_.get(), &TSessionEnd::Ended, form1, end);
  QObject::connect(&app, &QGuiApplication::commitDataRequest, form1, end);
  QObject::connect(&app, &QCoreApplication::aboutToQuit, form1, [form1] { form1->FormClose(); });
}

}  // namespace pulsimo
