// SPDX-License-Identifier: GPL-3.0-or-later
// The window's threads against the real step clock: the clock's thread ticks
// while the window edits the pattern, marks the playhead, watches the output
// and exports a WAV file on a thread of its own (run under ThreadSanitizer).
#include <QProgressDialog>
#include <QTest>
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

    rig.Form1().BitBtn1Click();  // Stop: the clock's thread is joined
    QVERIFY(!rig.Output.Sent.empty());
  }
};

int main(int argc, char** argv) { return RunWindowTest<TThreadsTest>(argc, argv); }

#include "threads_test.moc"
