// SPDX-License-Identifier: GPL-3.0-or-later
// Renders the main window and the NRPN dialog to PNG files, on Qt's offscreen
// platform, for the README, in the language of the locale:
// pulsimo-screenshots OUTPUT_DIR writes main-window-<language>.png and
// nrpn-dialog-<language>.png ("en" when the texts are the English ones);
// pulsimo-screenshots OUTPUT_DIR WIDTHxHEIGHT the main window alone at that
// size, as main-window-<language>-<width>x<height>[-scale<factor>].png.
#include <QDir>
#include <QPixmap>
#include <cstdio>
#include <cstdlib>

#include "core/default_drum_params.h"
#include "core/translation.h"
#include "ui/startup/application.h"
#include "ui/startup/program.h"
#include "ui/startup/window_translations.h"

namespace {

class TSilentBoxes : public pulsimo::IMessageBoxes {
 public:
  void ShowMessage(const std::string&) override {}
  void ShowError(const std::string&) override {}
};

// One device that opens and takes everything.
class TOneDevice : public pulsimo::IMidiOutputService {
 public:
  int DeviceCount() override { return 1; }
  std::optional<std::string> DeviceName(int id) override {
    return id == 0 ? std::optional<std::string>("Pulsimo Synth") : std::nullopt;
  }
  pulsimo::TOpenResult Open(int id) override { return {id == 0, {}}; }
  void Close() override {}
  void Send(pulsimo::TMessageTime, std::span<const std::uint8_t>) override {}
  void Reset() override {}
};

class TNoClock : public pulsimo::IStepClock {
 public:
  bool Start(const pulsimo::TStepGrid&, pulsimo::TStepTick, pulsimo::TBetweenTicks) override { return false; }
  void Stop() override {}
  void Wake() override {}
};

class TNoWaits : public pulsimo::IWaits {
 public:
  void Sleep(int) override {}
};

}  // namespace

int main(int argc, char** argv) {
  using namespace pulsimo;
  QSize size;
  if (argc == 3) {
    const QStringList parts = QString::fromLocal8Bit(argv[2]).split('x');
    if (parts.size() == 2) size = QSize(parts[0].toInt(), parts[1].toInt());
  }
  if ((argc != 2 && argc != 3) || (argc == 3 && size.isEmpty())) {
    std::fputs("usage: pulsimo-screenshots OUTPUT_DIR [WIDTHxHEIGHT]\n", stderr);
    return 2;
  }
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  SilenceQtMessages();
  UseTranslations(ProgramShareFolder() / "locale");
  TApplication app(argc, argv);
  TWindowTranslations translations(app, ProgramShareFolder());
  // The pictures show the design's size: a desktop font of 8 points.
  QFont font = app.font();
  font.setPointSize(8);
  app.setFont(font);
  const std::string language = CatalogueLanguage().empty() ? "en" : CatalogueLanguage();
  TSilentBoxes boxes;
  TOneDevice output;
  TNoClock clock;
  TNoWaits waits;
  // The settings file goes nowhere: the program is never closed here.
  pulsimo::TProgramSettings settings{std::filesystem::path()};
  TProgram program(boxes, {output, clock, waits, settings, nullptr, {}});
  program.Start();

  // A pattern as a user would lay it out: a rock beat on three tracks.
  TDrumPattern& pattern = program.Pattern();
  TForm1& form1 = program.Form1();
  ChooseInstrument(pattern, 0, 1);  // 36 Bass Drum 1
  ChooseInstrument(pattern, 1, 3);  // 38 Acoustic Snare
  ChooseInstrument(pattern, 2, 7);  // 42 Closed Hi-Hat
  for (int s : {0, 6, 8, 10}) pattern.SetStep(0, s, true);
  for (int s : {4, 12}) pattern.SetStep(1, s, true);
  for (int s = 0; s < StepCount; s += 2) pattern.SetStep(2, s, true);
  pattern.SetVelocity(2, "80");
  pattern.SetMuted(3, true);
  pattern.SetStep(3, 15, true);
  form1.StatusPanel->setText(SwitchedStatusText());

  // The playhead as it looks while the fifth step sounds.
  form1.Playhead->Mark(4, form1.StepColumn(4));

  const QDir dir(QString::fromLocal8Bit(argv[1]));
  if (!size.isEmpty()) form1.resize(size);
  form1.show();
  app.processEvents();
  if (!size.isEmpty()) {
    // The playhead follows the layout on the window's next refresh.
    form1.Playhead->Mark(4, form1.StepColumn(4));
    app.processEvents();
    const QString scale =
        qEnvironmentVariableIsSet("QT_SCALE_FACTOR") ? "-scale" + qEnvironmentVariable("QT_SCALE_FACTOR") : QString();
    const QString name = QString("main-window-%1-%2x%3%4.png")
                             .arg(QString::fromStdString(language))
                             .arg(size.width())
                             .arg(size.height())
                             .arg(scale);
    return form1.grab().save(dir.filePath(name)) ? 0 : 1;
  }
  const bool mainOk = form1.grab().save(dir.filePath(QString::fromStdString("main-window-" + language + ".png")));

  TForm2& form2 = program.Form2();
  form2.EditTrack = 2;
  form2.FillEdits();
  form2.show();
  app.processEvents();
  const bool dialogOk = form2.grab().save(dir.filePath(QString::fromStdString("nrpn-dialog-" + language + ".png")));
  form2.hide();
  return mainOk && dialogOk ? 0 : 1;
}
