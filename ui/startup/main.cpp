// SPDX-License-Identifier: GPL-3.0-or-later
#include <QCoreApplication>
#include <QTimer>
#include <cstdlib>

#include "app/managed_session.h"
#include "core/translation.h"
#include "files/program_settings.h"
#include "files/settings_file.h"
#include "output/jack/jack_output_service.h"
#include "output/system_output.h"
#include "sequencer/precise_step_clock.h"
#include "ui/startup/application.h"
#include "ui/startup/command_line.h"
#include "ui/startup/managed_program.h"
#include "ui/startup/program.h"
#include "ui/startup/views_qt.h"
#include "ui/startup/window_translations.h"
#include "ui/widgets/handler_guard.h"
#include "ui/widgets/message_boxes_qt.h"

// Brings the window program up in a fixed order, runs its event loop and takes it down again.
// Texts and command line come first, then an optional session manager, whose answer picks the
// settings file and the JACK client name. Settings, output, clock and waits are built next and
// handed to TProgram by reference or pointer, so they are declared before it and outlive it. The
// inner block ends TProgram and the managed session while the application and its boxes still
// exist.
int main(int argc, char** argv) {
  using namespace pulsimo;
  PrepareOutputEnvironment();
  SilenceQtMessages();
  const std::filesystem::path share = ProgramShareFolder();
  UseTranslations(share / "locale");
  const TCommandLine line = ReadCommandLine(argc, argv);
  if (line.ExitStatus) return *line.ExitStatus;

  // Under a session manager the session's open comes first: it names the
  // JACK client and the files.
  TSessionManagerJoin managed;
  // An empty NSM_URL counts as unset: managed then keeps no Open, and the usual settings file and
  // client name apply below.
  if (const char* url = std::getenv("NSM_URL"); url && *url)
    managed = JoinSessionManager(url, std::filesystem::path(argv[0]).filename().string());

  TApplication app(argc, argv);
  TWindowTranslations translations(app, share);
  TQtMessageBoxes boxes;
  app.SetBoxes(&boxes);

  const std::filesystem::path executable = QCoreApplication::applicationFilePath().toStdString();
  TProgramSettings settings(managed.Open ? SessionFilesOf(managed.Open->Path).Settings : SettingsFilePath(executable));
  // Must precede RememberedSoundFont, which reads the chosen font from these settings.
  settings.Load();
  // A SoundFont the user chose replaces the installed ones.
  const TUserSoundFont remembered = RememberedSoundFont(settings);
  TSystemOutput output =
      MakeSystemOutput({.PreloadSynth = true,
                        .SynthFonts = remembered.Fonts,
                        .KeyInput = true,
                        .JackClientName = managed.Open ? managed.Open->ClientId : std::string("Pulsimo")});
  // Goes to the front because TProgram::Start puts only the first notice in the status bar.
  if (!managed.Notice.empty()) output.Notices.insert(output.Notices.begin(), managed.Notice);
  TPreciseStepClock timer;
  TBlockingWaits waits;
  {
    TProgram program(boxes, {*output.Service, timer, waits, settings, output.Synth, remembered.Problem, output.Notices,
                             output.KeyPorts, share / "pulsimo" / "examples", output.Jack});
    program.WatchSessionEnd(app);
    program.Start();
    std::unique_ptr<TManagedProgram> session;
    if (managed.Client && !program.EndRequested())
      session = std::make_unique<TManagedProgram>(program, boxes, *managed.Client, settings, *managed.Open,
                                                  [&output](const std::string& id) {
                                                    if (output.Jack) output.Jack->UseClientName(id);
                                                  });
    if (program.EndRequested()) {
      // The event loop never runs on this path, so the aboutToQuit handler cannot call FormClose;
      // it is called here instead.
      program.Form1().FormClose();
    } else {
      program.Form1().show();
      if (session) session->Session().WindowShown(true);
      // A file named on the command line opens once the window is up, as Open opens one.
      if (line.Pattern && !session)
        QTimer::singleShot(0, &program.Form1(),
                           [&] { RunHandler(boxes, [&] { program.Form1().OpenFile(*line.Pattern); }); });
      app.exec();
    }
  }
  // boxes is declared after app and so destroyed before it; app must not keep the pointer.
  app.SetBoxes(nullptr);
  return 0;
}
