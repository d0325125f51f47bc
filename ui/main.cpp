/*
 * Sets up the application, boxes, output, timer and program in that order, so they are taken down
 * in reverse. The inner block destroys the program while the boxes and output still exist. A
 * session that ends during Start closes the form without showing it.
 */
#include <QCoreApplication>

#include "backends/system_output.h"
#include "files/settings_file.h"
#include "sequencer/precise_step_timer.h"
#include "ui/application.h"
#include "ui/message_boxes_qt.h"
#include "ui/program.h"
#include "ui/views_qt.h"

int main(int argc, char** argv) {
  using namespace pulsimo;
  SilenceQtMessages();
  TApplication app(argc, argv);
  TQtMessageBoxes boxes;
  app.SetBoxes(&boxes);

  const auto output = MakeSystemOutputService(true);
  TPreciseStepTimer timer;
  TBlockingWaits waits;
  const std::filesystem::path executable = QCoreApplication::applicationFilePath().toStdString();
  {
    TProgram program(boxes, {*output, timer, waits, SettingsFilePath(executable)});
    program.WatchSessionEnd(app);
    program.Start();
    if (program.EndRequested()) {
      program.Form1().FormClose();
    } else {
      program.Form1().show();
      app.exec();
    }
  }
  app.SetBoxes(nullptr);
  return 0;
}
