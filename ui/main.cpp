#include <QGuiApplication>

#include "ui/application.h"
#include "ui/message_boxes_qt.h"
#include "ui/program.h"
#include "ui/session_end.h"

int main(int argc, char** argv) {
  using namespace pulsimo;
  SilenceQtMessages();
  TApplication app(argc, argv);
  TQtMessageBoxes boxes;
  app.SetBoxes(&boxes);

  TProgram program(boxes, nullptr, nullptr);
  program.Start();

  TForm1& form1 = program.Form1();
  // The end of the session runs the close sequence as a close of the window does.
  TSessionEnd sessionEnd;
  QObject::connect(&sessionEnd, &TSessionEnd::Ended, &form1, &QWidget::close);
  QObject::connect(&app, &QGuiApplication::commitDataRequest, &form1, [&form1] { form1.close(); });
  QObject::connect(&app, &QCoreApplication::aboutToQuit, &form1, [&form1] { form1.FormClose(); });

  form1.show();
  const int result = app.exec();
  app.SetBoxes(nullptr);
  return result;
}
