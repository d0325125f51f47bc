// SPDX-License-Identifier: GPL-3.0-or-later
// For a GS module on a 5-pin cable: a burst of changed values only, a warning
// when a step outlasts the cable, and the drum setup sent or kept as SysEx;
// and the XG module chosen in the settings.

#include <QApplication>
#include <QComboBox>
#include <QTest>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "core/default_drum_params.h"
#include "midi/drum_setup.h"
#include "midi/gs_messages.h"
#include "midi/xg_messages.h"
#include "modal.h"
#include "rig.h"

using namespace pulsimo;
using namespace pulsimo::test;

namespace {

class TModuleTest : public QObject {
  Q_OBJECT

  std::unique_ptr<TRig> Rig;
  TForm1& Form1() { return Rig->Form1(); }
  TDrumPattern& Pattern() { return Rig->Pattern(); }
  void Choose(int track, int index) {
    Rig->History().Edit([&](TDrumPattern& p) { ChooseInstrument(p, track, index); });
  }
  // The words one audition of track 1 sent, its note-off let through.
  std::size_t AuditionWords() {
    const std::size_t before = Rig->Output.Sent.size();
    Form1().Audition(0);
    const std::size_t words = Rig->Output.Sent.size() - before;
    QTest::qWait(600);  // its note-off, a step later
    return words;
  }
  int LongMessages() const {
    int n = 0;
    for (const std::string& line : Rig->Log) n += line == "long";
    return n;
  }

 private slots:
  void init() {
    Rig = std::make_unique<TRig>();
    Form1().show();
    QVERIFY(QTest::qWaitForWindowExposed(&Form1()));
  }
  void cleanup() { Rig.reset(); }

  void everyGsDrumNoteIsInTheListsInNoteOrder() {
    QComboBox* list = Form1().ComboBox[0];
    QCOMPARE(list->count(), 61);
    QCOMPARE(list->itemText(0), QString("27 High Q"));
    QCOMPARE(list->itemText(8), QString("35 Acoustic Bass Drum"));
    QCOMPARE(list->itemText(60), QString("87 Open Surdo"));
    // Choosing a new note brings its defaults and plays it.
    list->setFocus();
    const std::size_t before = Rig->Output.Sent.size();
    QTest::keyClick(list, Qt::Key_Down);
    QCOMPARE(Pattern().NoteOf(0), 27);
    QCOMPARE(Pattern().Track(0).Params, DefaultDrumParams(27));
    QCOMPARE(Rig->Output.Sent.size() - before, std::size_t{21});
    QCOMPARE(Rig->Output.Sent.back(), ShortMessage(NoteOnCh10, 27, 100));
  }

  // Settings > Module: XG is remembered, resets the device, and its hits
  // are XG's; the menu waits while playing, as the device list does.
  void theModuleIsChosenInTheSettingsWhileStopped() {
    Choose(0, 1);
    QVERIFY(Form1().ModuleGs->isChecked());
    QCOMPARE(AuditionWords(), std::size_t{HitMessageCount});
    Form1().ModuleXg->trigger();
    QCOMPARE(Rig->ProgramSettings->Module(), TModuleProfile::Xg);
    QCOMPARE(Rig->Log.back(), std::string("XG System On"));
    QCOMPARE(AuditionWords(), std::size_t{XgHitMessageCount});
    Form1().BitBtn2Click();
    QVERIFY(!Form1().ModuleMenu->isEnabled());
    Form1().BitBtn1Click();
    QVERIFY(Form1().ModuleMenu->isEnabled());
    // The kit list names XG's kits.
    QTRY_COMPARE(Form1().DrumSet->itemText(9), QString("SFX Kit 1"));
    Form1().ModuleGs->trigger();
    QCOMPARE(Rig->ProgramSettings->Module(), TModuleProfile::Gs);
    QCOMPARE(AuditionWords(), std::size_t{HitMessageCount});
    QTRY_COMPARE(Form1().DrumSet->itemText(9), QString("50  Ethnic"));
  }

  // The NRPN dialog shows GS's six, or XG's eleven in NRPN order with the
  // sixth as the variation send; the five are heard as tried, stored by OK
  // as one step of undo.
  void theDialogShowsTheModulesParameters() {
    Choose(0, 1);
    const auto shown = [](TForm2& dialog) {
      int n = 0;
      for (QLineEdit* edit : dialog.Edit) n += edit->isVisibleTo(&dialog);
      return n;
    };
    auto done = WhenModal([&](QWidget*) {
      QCOMPARE(shown(Rig->Form2()), DrumParamCount);
      QCOMPARE(Rig->Form2().Label[DelaySend]->text(), QString("Drum Instrument Delay Send Level"));
      QTest::mouseClick(Rig->Form2().Button2, Qt::LeftButton);
    });
    QTest::mouseClick(Form1().NrpnButton[0], Qt::LeftButton);
    QVERIFY(*done);

    Form1().ModuleXg->trigger();
    done = WhenModal([&](QWidget*) {
      TForm2& dialog = Rig->Form2();
      QCOMPARE(shown(dialog), TForm2::RowCount);
      QCOMPARE(dialog.Label[DelaySend]->text(), QString("Drum Instrument Variation Send Level"));
      // Cutoff first, in NRPN order: above the pitch coarse.
      QVERIFY(dialog.Edit[DrumParamCount + FilterCutoff]->y() < dialog.Edit[PitchCoarse]->y());
      QCOMPARE(dialog.Edit[DrumParamCount + FilterCutoff]->text(), QString("64"));
      const std::size_t before = Rig->Output.Sent.size();
      QLineEdit* cutoff = dialog.Edit[DrumParamCount + FilterCutoff];
      cutoff->setFocus();
      for (int i = 0; i < 4; ++i) QTest::keyClick(cutoff, Qt::Key_Down);
      QCOMPARE(dialog.Meaning[DrumParamCount + FilterCutoff]->text(), QString("-4"));
      // Heard as tried: the last hit's cutoff NRPN carries 60.
      QVERIFY(Rig->Output.Sent.size() > before);
      const std::vector<TShortMessage>& sent = Rig->Output.Sent;
      const auto cutoffNrpn = std::find(sent.rbegin(), sent.rend(), ShortMessage(0xB9, 99, 0x14));
      QVERIFY(cutoffNrpn != sent.rend() && cutoffNrpn - sent.rbegin() >= 2);
      QCOMPARE(*(cutoffNrpn.base() + 1), ShortMessage(0xB9, 6, 60));
      QTest::mouseClick(dialog.Button1, Qt::LeftButton);
    });
    QTest::mouseClick(Form1().NrpnButton[0], Qt::LeftButton);
    QVERIFY(*done);
    QCOMPARE(Pattern().Track(0).Xg, (TXgExtras{60, 64, 64, 64, 64}));
    Rig->History().Undo();
    QCOMPARE(Pattern().Track(0).Xg, XgExtrasAsTheyStand);
    Form1().ModuleGs->trigger();
  }

  void changedValuesOnlyOnRequestAndStopSendsEverythingAgain() {
    Choose(0, 1);
    QCOMPARE(AuditionWords(), std::size_t{21});
    QCOMPARE(AuditionWords(), std::size_t{21});
    Form1().ChangedOnly->trigger();
    QVERIFY(Rig->ProgramSettings->ChangedOnly());
    QCOMPARE(AuditionWords(), std::size_t{21});
    QCOMPARE(AuditionWords(), std::size_t{1});  // the note-on alone
    Rig->History().Edit([](TDrumPattern& p) { p.SetTrackParam(0, Panpot, 20); });
    QCOMPARE(AuditionWords(), std::size_t{3 + 1});
    Form1().BitBtn2Click();
    Form1().BitBtn1Click();
    QCOMPARE(AuditionWords(), std::size_t{21});
    Form1().ChangedOnly->trigger();
    QVERIFY(!Rig->ProgramSettings->ChangedOnly());
    QCOMPARE(AuditionWords(), std::size_t{21});
  }

  void aStepLongerThanTheCableTakesIsToldOnce() {
    for (int t = 0; t < TrackCount; ++t) {
      Choose(t, t);
      Rig->History().Edit([t](TDrumPattern& p) { p.SetStep(t, 0, true); });
    }
    // Eight bursts, 496 bytes: 158.7 ms at 31250 baud, against 125 ms a step.
    const int width = Form1().width();
    QTRY_VERIFY2(Form1().StatusPanel->text().contains("496"), qPrintable(Form1().StatusPanel->text()));
    QVERIFY(Form1().StatusPanel->text().contains("158.7"));
    QTest::qWait(50);
    QCOMPARE(Form1().width(), width);  // the long text ends in "…" in the bar, the window keeps its size
    Form1().StatusPanel->setText("other news");
    QTest::qWait(3 * TForm1::OutputWatchMs);
    QCOMPARE(Form1().StatusPanel->text(), QString("other news"));
    // Changed values only: eight note-ons fit.
    Form1().ChangedOnly->trigger();
    QTest::qWait(3 * TForm1::OutputWatchMs);
    QCOMPARE(Form1().StatusPanel->text(), QString("other news"));
  }

  void theDrumSetupGoesToTheDeviceAGapApartWhileStopped() {
    Choose(0, 1);
    Choose(1, 3);
    const int before = LongMessages();
    Form1().SendDrumSetup->trigger();
    QCOMPARE(Rig->Output.Sent.back(), ShortMessage(ProgramChangeCh10, 0));  // the kit first, at once
    QCOMPARE(LongMessages(), before);
    QTRY_COMPARE(LongMessages(), before + 12);
    QVERIFY2(Form1().StatusPanel->text().contains("12"), qPrintable(Form1().StatusPanel->text()));

    // Play sends what is left at once: only the clock's thread sends while playing.
    Form1().SendDrumSetup->trigger();
    Form1().BitBtn2Click();
    QCOMPARE(LongMessages(), before + 24);
    QVERIFY(!Form1().SendDrumSetup->isEnabled());
    Form1().BitBtn1Click();
    QVERIFY(Form1().SendDrumSetup->isEnabled());
  }

  void aWavPastFullScaleIsToldAndALowerGainKeepsItWhole() {
    for (int t = 0; t < TrackCount; ++t) {
      Choose(t, std::array{1, 3, 14, 4, 21, 6, 10, 17}[static_cast<std::size_t>(t)]);
      Rig->History().Edit([t](TDrumPattern& p) {
        p.SetVelocity(t, "127");
        p.SetTrackParam(t, TvaLevel, 127);
        for (int s = 0; s < StepCount; ++s) p.SetStep(t, s, true);
      });
    }
    Form1().Volume->setValue(127);
    const std::filesystem::path wav = Rig->SettingsFile.parent_path() / "loud.wav";
    auto exported = AnswerExport(wav, 1);
    Form1().ExportWav->trigger();
    QVERIFY(*exported);
    QVERIFY2(Form1().StatusPanel->text().contains("フルスケール"), qPrintable(Form1().StatusPanel->text()));
    auto lower = AnswerExport(wav.parent_path() / "lower.wav", 1, false, false, "-12");
    Form1().ExportWav->trigger();
    QVERIFY(*lower);
    QVERIFY2(Form1().StatusPanel->text().startsWith("lower.wav を書き出しました"),
             qPrintable(Form1().StatusPanel->text()));
  }

  void theDrumSetupExportsAsASyxFileAndIntoAMidiFile() {
    Choose(0, 1);
    Rig->History().Edit([](TDrumPattern& p) { p.SetTrackParam(0, TvaLevel, 90); });
    const std::filesystem::path folder = Rig->SettingsFile.parent_path();
    const std::filesystem::path syx = folder / "setup.syx";
    auto answered = WhenModal([&](QWidget* modal) {
      auto* edit = modal->findChild<QLineEdit*>("fileNameEdit");
      QVERIFY(edit);
      edit->setText(QString::fromStdString(syx.string()));
      QTest::keyClick(edit, Qt::Key_Return);
    });
    Form1().ExportDrumSetup->trigger();
    QVERIFY(*answered);
    std::ifstream in(syx, std::ios::binary);
    const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
    std::vector<std::uint8_t> expected;
    for (const TDrumSetupMessage& m : DrumSetupMessages(Pattern().Snapshot()))
      expected.insert(expected.end(), m.begin(), m.end());
    QCOMPARE(bytes.size(), std::size_t{6 * 11});
    QVERIFY(bytes == expected);
    QCOMPARE(bytes[11 + 8], std::uint8_t{90});  // the level's message, second

    const std::filesystem::path mid = folder / "song.mid";
    auto exported = AnswerExport(mid, 1, false, true);
    Form1().ExportMidi->trigger();
    QVERIFY(*exported);
    QVERIFY2(Form1().StatusPanel->text().contains("song.mid"), qPrintable(Form1().StatusPanel->text()));
    std::ifstream song(mid, std::ios::binary);
    const std::string file{std::istreambuf_iterator<char>(song), {}};
    // The setup's messages are in it (as F0, length, then the rest), and no NRPN.
    const std::string level(reinterpret_cast<const char*>(expected.data()) + 12, 9);
    QVERIFY(file.find(level) != std::string::npos);
    QVERIFY(file.find("\xB9\x63\x18") == std::string::npos);
  }
};

}  // namespace

int main(int argc, char** argv) { return RunWindowTest<TModuleTest>(argc, argv); }

#include "module_test.moc"
