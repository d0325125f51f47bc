// SPDX-License-Identifier: GPL-3.0-or-later
// The window's threads against the real step clock: the clock's thread ticks
// while the window edits the pattern, marks the playhead, watches the output,
// exports, and takes every menu item, key and control (run under
// ThreadSanitizer; the thread roles end a checked build at a second sender).
#include <QApplication>
#include <QProgressDialog>
#include <QTest>
#include <QTimer>
#include <filesystem>

#include "core/default_drum_params.h"
#include "modal.h"
#include "rig.h"
#include "sequencer/precise_step_clock.h"
#include "ui/startup/program.h"

using namespace pulsimo;
using namespace pulsimo::test;

class TThreadsTest : public QObject {
  Q_OBJECT

 private slots:
  void theWindowGoesOnWhileTheRealClockPlays() {
    TPreciseStepClock clock;
    TRig rig({"A"}, nullptr, {}, &clock);
    TDrumPattern& pattern = rig.Pattern();
    for (int t = 0; t < TrackCount; ++t) {
      ChooseInstrument(pattern, t, t);
      for (int s = t % 2; s < StepCount; s += 2) pattern.SetStep(t, s, true);
    }
    pattern.SetTempo("999");
    rig.Form1().BitBtn2Click();  // Play
    QVERIFY(rig.Program->Transport().Running());

    // The user edits while the clock's thread reads the pattern; the
    // playhead's and the output watch's timers run meanwhile.
    for (int i = 0; i < 40; ++i) {
      QTest::mouseClick(rig.Form1().SpeedButton[i % TrackCount][i % StepCount], Qt::LeftButton);
      QTest::qWait(5);
    }
    QTRY_VERIFY(rig.Form1().Playhead->Step() >= 0);

    // A WAV export renders a copy on its own thread while the clock plays.
    const std::filesystem::path file = rig.SettingsFile.parent_path() / "while-playing.wav";
    const auto answered = AnswerExport(file, 2);
    rig.Form1().ExportWav->trigger();
    QVERIFY(*answered);
    QVERIFY(std::filesystem::exists(file));

    // A MIDI file too, from a copy: the clock's thread stays the one reader of what it plays.
    const std::filesystem::path midi = rig.SettingsFile.parent_path() / "while-playing.mid";
    const auto exported = AnswerExport(midi, 4);
    rig.Form1().ExportMidi->trigger();
    QVERIFY(*exported);
    QVERIFY(std::filesystem::file_size(midi) > 0);

    rig.Form1().BitBtn1Click();  // Stop: the clock's thread is joined
    QVERIFY(!rig.Output.Sent.empty());
  }

  void everythingTheWindowTakesWhilePlayingLeavesTheSendingToTheClock() {
    TPreciseStepClock clock;
    TRig rig({"A", "B"}, nullptr, {}, &clock);
    TForm1& form = rig.Form1();
    for (int t = 0; t < TrackCount; ++t) {
      ChooseInstrument(rig.Pattern(), t, 3 * t);
      for (int s = 0; s < StepCount; ++s) rig.Pattern().SetStep(t, s, true);
    }
    rig.Pattern().SetTempo("999");
    form.show();
    form.BitBtn2Click();
    QVERIFY(rig.Program->Transport().Running());
    // Every dialog and box that comes is closed as it opens: Cancel.
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [] {
      if (QWidget* modal = QApplication::activeModalWidget()) modal->close();
    });
    closer.start(5);

    // Every menu item but Quit; and the handlers behind the items disabled while playing.
    std::vector<QMenu*> menus;
    for (QAction* top : form.MainMenu1->actions())
      if (top->menu()) menus.push_back(top->menu());
    for (std::size_t i = 0; i < menus.size(); ++i)
      for (QAction* item : menus[i]->actions()) {
        if (item->menu()) {
          menus.push_back(item->menu());
          emit item->menu()->aboutToShow();
        } else if (!item->isSeparator() && item != form.Quit) {
          item->trigger();
        }
      }
    form.SendDrumSetupClick();
    form.MIDIDevChange();
    form.MIDIDev->BeforePopup();

    // Every control of every row, the transport bar and the keys.
    for (int t = 0; t < TrackCount; ++t) {
      QTest::mouseClick(form.Mute[t], Qt::LeftButton);
      for (int s = 0; s < StepCount; s += 3) QTest::mouseClick(form.SpeedButton[t][s], Qt::LeftButton);
      form.ComboBox[t]->setFocus();
      QTest::keyClick(form.ComboBox[t], Qt::Key_Down);
      QTest::keyClick(form.ComboBox[t], Qt::Key_Return);
      QTest::keyClick(form.Edit[t], Qt::Key_Up);
      QTest::mouseClick(form.NrpnButton[t], Qt::LeftButton);
      QTest::keyClick(&form, static_cast<Qt::Key>(Qt::Key_1 + t));
      QTest::mouseClick(form.GroupBox[t], Qt::LeftButton, {}, QPoint(2, 2));
    }
    QTest::keyClick(form.Edit9, Qt::Key_Up);
    QTest::keyClick(form.DrumSet, Qt::Key_Down);
    form.Volume->setValue(90);
    form.Label5Click();
    form.Label6Click();
    for (int note : {36, 38, 42}) {
      const std::uint8_t press[] = {0x90, static_cast<std::uint8_t>(note), 100};
      const std::uint8_t release[] = {0x80, static_cast<std::uint8_t>(note), 0};
      rig.Keys.Receive(press);
      QTest::qWait(5);
      rig.Keys.Receive(release);
      QTest::qWait(5);
    }
    QTest::keyClick(&form, Qt::Key_Space);  // Stop
    QVERIFY(!rig.Program->Transport().Playing());
    QTest::keyClick(&form, Qt::Key_Space);  // Play again
    QVERIFY(rig.Program->Transport().Running());
    QTest::qWait(50);
    form.BitBtn1Click();
    QVERIFY(!rig.Output.Sent.empty());
  }
};

int main(int argc, char** argv) { return RunWindowTest<TThreadsTest>(argc, argv); }

#include "threads_test.moc"
