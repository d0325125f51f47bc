// SPDX-License-Identifier: GPL-3.0-or-later
// Hearing a sound the moment it is touched (the keys, the row's click, the
// choice in a list, values tried in the NRPN dialog), and a window that
// answers: one undo step per gesture, Save without a dialog, recent files,
// dialogs that start where the user was, a basic kit on request.

#include <QAbstractItemView>
#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/default_drum_params.h"
#include "core/drum_lists.h"
#include "files/pattern_file.h"
#include "midi/gs_messages.h"
#include "modal.h"
#include "rig.h"

using namespace pulsimo;
using namespace pulsimo::test;

namespace {

class TAuditionTest : public QObject {
  Q_OBJECT

  std::unique_ptr<TRig> Rig;
  TForm1& Form1() { return Rig->Form1(); }
  TDrumPattern& Pattern() { return Rig->Pattern(); }
  std::vector<TShortMessage>& Sent() { return Rig->Output.Sent; }

  // The words sent since from, in order.
  std::vector<TShortMessage> SentSince(std::size_t from) {
    return {Sent().begin() + static_cast<std::ptrdiff_t>(std::min(from, Sent().size())), Sent().end()};
  }
  // What the step tick sends for the track, from what the pattern plays now.
  std::vector<TShortMessage> Burst(int track) {
    const TPatternSnapshot s = Pattern().Snapshot();
    const THitBurst burst = HitBurst(s, *s.Tracks[track].Velocity, *s.Tracks[track].Note, track);
    return {burst.begin(), burst.end()};
  }
  void Choose(int track, int index) {
    Rig->History().Edit([&](TDrumPattern& p) { ChooseInstrument(p, track, index); });
  }

 private slots:
  void init() {
    Rig = std::make_unique<TRig>();
    Form1().show();
    QVERIFY(QTest::qWaitForWindowExposed(&Form1()));
    Form1().activateWindow();
    // Focus and key events work as they do for a user once the window is active, so the tests wait
    // for that here.
    QTRY_COMPARE(QApplication::activeWindow(), &Form1());
  }
  void cleanup() { Rig.reset(); }

  void aStepSetWhileStoppedIsHeardOnceAndOneClearedIsNot() {
    Choose(1, 3);  // 38 Acoustic Snare
    std::size_t before = Sent().size();
    QTest::mouseClick(Form1().SpeedButton[1][4], Qt::LeftButton);
    QVERIFY(Pattern().Track(1).Steps[4]);
    QCOMPARE(SentSince(before), Burst(1));
    before = Sent().size();
    QTest::mouseClick(Form1().SpeedButton[1][4], Qt::LeftButton);
    QCOMPARE(SentSince(before), std::vector<TShortMessage>{});
    // Audition on choice off: a step set is silent too.
    Form1().AuditionOnChoice->trigger();
    QTest::mouseClick(Form1().SpeedButton[1][5], Qt::LeftButton);
    QCOMPARE(SentSince(before), std::vector<TShortMessage>{});
  }

  void somethingToPlayAtFirstStart() {
    // A key of a track without an instrument says so.
    QTest::keyClick(&Form1(), Qt::Key_5);
    QCOMPARE(Form1().StatusPanel->text(), QString("トラック 5 には楽器がありません"));
    // The examples, each opened as a new pattern of its own.
    QStringList names;
    for (QAction* item : Form1().ExampleMenu->actions()) names << item->text();
    QCOMPARE(names, QStringList({"bossa", "electro", "funk", "groove"}));
    Form1().ExampleMenu->actions()[3]->trigger();
    QCOMPARE(Pattern().NoteOf(0), 36);
    QCOMPARE(Pattern().Tempo(), std::string("100"));
    QVERIFY(!Form1().isWindowModified());
    QCOMPARE(Form1().windowTitle(), QString("Pulsimo[*]"));
    // With no folder of the user's yet, Open starts among them.
    const auto folder = std::make_shared<QString>();
    auto answered = WhenModal([folder](QWidget* modal) {
      if (auto* dialog = qobject_cast<QFileDialog*>(modal)) *folder = dialog->directory().absolutePath();
      modal->close();
    });
    Form1().Open->trigger();
    QVERIFY(*answered);
    QVERIFY2(folder->endsWith("/pulsimo/examples"), qPrintable(*folder));
  }

  void spacePlaysAndStopsInTheNrpnDialogToo() {
    Choose(0, 1);
    bool played = false, stopped = false;
    auto answered = WhenModal([&](QWidget* modal) {
      auto* edit = modal->findChild<QLineEdit*>("Edit1");
      QTest::keyClick(edit, Qt::Key_Space);
      played = Rig->Program->Transport().Playing();
      QTest::keyClick(edit, Qt::Key_Space);
      stopped = !Rig->Program->Transport().Playing();
      modal->close();
    });
    Form1().BitBtnNrpnClick(0);
    QVERIFY(*answered);
    QVERIFY(played && stopped);
  }

  void stopClosesTheNotesOfTheStepThatSounds() {
    Choose(0, 1);  // 36 Bass Drum 1
    Pattern().SetStep(0, 0, true);
    QTest::mouseClick(Form1().BitBtn2, Qt::LeftButton);
    Rig->Clock.Fire();
    QCOMPARE(Sent().back(), ShortMessage(NoteOnCh10, 36, 100));
    QTest::mouseClick(Form1().BitBtn1, Qt::LeftButton);
    QCOMPARE(Sent().back(), NoteOffMessage(36));
  }

  void theWindowsShortcutsWinInANumberEdit() {
    QTest::mouseClick(Form1().SpeedButton[2][7], Qt::LeftButton);
    QVERIFY(Pattern().Track(2).Steps[7]);
    Form1().Edit[2]->setFocus();
    QTest::keyClick(Form1().Edit[2], Qt::Key_Z, Qt::ControlModifier);
    QVERIFY2(!Pattern().Track(2).Steps[7], "Ctrl+Z undid the pattern's last step");
    QTest::keyClick(Form1().Edit9, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    QVERIFY2(Pattern().Track(2).Steps[7], "Ctrl+Shift+Z redid it");
    QCOMPARE(Form1().Edit9->text(), QString("120"));
    QCOMPARE(Form1().Edit[2]->text(), QString("100"));
  }

  void aNumberKeyEnterAndARowsClickPlayTheTracksHit() {
    Choose(2, 7);                 // 42 Closed Hi-Hat
    Pattern().SetMuted(2, true);  // muted is heard all the same
    const bool couldUndo = Rig->History().CanUndo();
    const std::vector<TShortMessage> burst = Burst(2);

    // 3 with the focus on a closed list, which would otherwise search its entries.
    Form1().ComboBox[0]->setFocus();
    std::size_t from = Sent().size();
    QTest::keyClick(Form1().ComboBox[0], Qt::Key_3);
    QCOMPARE(SentSince(from), burst);
    QCOMPARE(Form1().ComboBox[0]->currentIndex(), -1);
    // The note-off follows a step interval later.
    QTRY_COMPARE(SentSince(from).size(), burst.size() + 1);
    QCOMPARE(Sent().back(), NoteOffMessage(42));

    Form1().ComboBox[2]->setFocus();
    from = Sent().size();
    QTest::keyClick(Form1().ComboBox[2], Qt::Key_Return);
    QCOMPARE(SentSince(from), burst);
    QCOMPARE(Form1().ComboBox[2]->currentIndex(), InstrumentRow(7));

    from = Sent().size();
    QTest::mouseClick(Form1().GroupBox[2], Qt::LeftButton, {}, QPoint(275, 6));  // beside the velocity
    QCOMPARE(SentSince(from), burst);
    QVERIFY(!Form1().GroupBox[2]->toolTip().isEmpty());

    // A track with nothing to play sends nothing; no audition is an edit.
    from = Sent().size();
    QTest::keyClick(Form1().ComboBox[2], Qt::Key_5);
    QCOMPARE(SentSince(from).size(), 0u);
    QCOMPARE(Rig->History().CanUndo(), couldUndo);
    QVERIFY(Rig->History().Modified() == couldUndo);
  }

  void aChoiceMadeWhileStoppedIsHeardUnlessSwitchedOff() {
    Form1().ComboBox[1]->setFocus();
    std::size_t from = Sent().size();
    QTest::keyClick(Form1().ComboBox[1], Qt::Key_Down);  // 27 High Q, the list's first
    QCOMPARE(Pattern().Track(1).Instrument, InstrumentOfNote(27));
    // Burst is worked out after the key, so it describes the instrument just chosen.
    QCOMPARE(SentSince(from), Burst(1));

    // A kit: track 1's hit in the new kit.
    Choose(0, 3);
    Form1().DrumSet->setFocus();
    from = Sent().size();
    QTest::keyClick(Form1().DrumSet, Qt::Key_Down);
    QCOMPARE(Pattern().DrumKit(), 1);
    // The kit is heard through the first track, which got instrument 3 above because a track
    // without one would send nothing.
    QCOMPARE(SentSince(from), Burst(0));
    // The program change opens the burst, so the new kit is selected before the note sounds.
    QCOMPARE(Burst(0)[0], ShortMessage(ProgramChangeCh10, KitProgram(1), 0));

    // The action is a switch: a new rig has it on, and one trigger turns it off in the settings
    // too.
    Form1().AuditionOnChoice->trigger();
    QVERIFY(!Rig->ProgramSettings->AuditionOnChoice());
    Form1().ComboBox[1]->setFocus();
    from = Sent().size();
    QTest::keyClick(Form1().ComboBox[1], Qt::Key_Down);
    // The choice itself still takes place, from note 27 to 28; it is just not heard.
    QCOMPARE(Pattern().Track(1).Instrument, InstrumentOfNote(28));
    QCOMPARE(SentSince(from).size(), 0u);
  }

  void valuesTriedInTheDialogAreHeardAndCancelStoresNothing() {
    Choose(2, 7);
    const TDrumParams stored = Pattern().Track(2).Params;
    const bool couldUndo = Rig->History().CanUndo();
    std::size_t from = Sent().size();
    QString title, meaning;
    std::vector<TShortMessage> heard;
    auto answered = WhenModal([&](QWidget* modal) {
      auto& dialog = *qobject_cast<TForm2*>(modal);
      title = dialog.windowTitle();
      dialog.UpDown[Panpot]->Step(-1);
      heard = SentSince(from);
      meaning = dialog.Meaning[Panpot]->text();
      dialog.Button2->click();
    });
    Form1().NrpnButton[2]->click();
    QVERIFY(*answered);
    QCOMPARE(title, QString("NRPN - トラック 3: 42 Closed Hi-Hat"));
    const int tried = stored[Panpot] - 1;
    QCOMPARE(meaning, tried > 64 ? QString("R%1").arg(tried - 64) : QString("L%1").arg(64 - tried));
    QVERIFY(std::find(heard.begin(), heard.end(), ShortMessage(ControlChangeCh10, DataEntryMsbControl, tried)) !=
            heard.end());
    QCOMPARE(Pattern().Track(2).Params, stored);
    QCOMPARE(Pattern().Snapshot().Tracks[2].Params, stored);
    QCOMPARE(Rig->History().CanUndo(), couldUndo);
  }

  void tenArrowPressesAreOneUndoStep() {
    Form1().Edit[4]->setFocus();
    for (int i = 0; i < 10; ++i) QTest::keyClick(Form1().Edit[4], Qt::Key_Up);
    QCOMPARE(Pattern().Track(4).Velocity, std::string("110"));
    Form1().Undo->trigger();
    QCOMPARE(Pattern().Track(4).Velocity, std::string("100"));
    QVERIFY(!Rig->History().CanUndo());
  }

  void saveWritesThePatternsOwnFileWithoutADialog() {
    const std::filesystem::path file = Rig->SettingsFile.parent_path() / "own.dat";
    Choose(0, 1);
    auto named = WhenModal([file](QWidget* modal) {
      auto* edit = modal->findChild<QLineEdit*>("fileNameEdit");
      edit->setText(QString::fromStdString(file.string()));
      QTest::keyClick(edit, Qt::Key_Return);
    });
    Form1().save->trigger();  // a new pattern asks for its name
    QVERIFY(*named);
    QVERIFY(std::filesystem::exists(file));

    // This edit makes the pattern differ from the file just written, so the second save has
    // something to do.
    QTest::mouseClick(Form1().SpeedButton[0][3], Qt::LeftButton);
    QVERIFY(Form1().Modified());
    // A dialog would hold the save; one that came is closed and told.
    bool asked = false;
    // Started before the save, because a dialog would keep trigger() from returning. The timer
    // still fires inside the dialog's event loop and closes it, so the test fails instead of
    // hanging.
    QTimer::singleShot(300, [&] {
      if (QWidget* modal = QApplication::activeModalWidget()) {
        asked = true;
        modal->close();
      }
    });
    Form1().save->trigger();
    QVERIFY(!asked);
    QVERIFY(!Form1().Modified());
    // Opened as binary so that the line ends are compared as they were written.
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    QCOMPARE(text.str(), FormatPattern(Pattern()));
    // Longer than the timer's 300 ms: its callback runs while asked still exists, and a dialog
    // that came late is noticed too.
    QTest::qWait(350);
    QVERIFY(!asked);
    QCOMPARE(Rig->ProgramSettings->RecentFiles().front(), file.string());
  }

  void recentFilesAreRememberedAndOneNoLongerThereGoes() {
    const std::filesystem::path file = Rig->SettingsFile.parent_path() / "gone.dat";
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // OpenFile reads it.
    std::ofstream(file, std::ios::binary) << FormatPattern(Pattern());
    Form1().OpenFile(file);
    QCOMPARE(Form1().RecentMenu->actions().size(), 1);
    QVERIFY(Form1().RecentMenu->actions()[0]->text().contains("gone.dat"));
    // Removed after the menu was filled, so the entry is still there to be triggered and fails
    // then.
    std::filesystem::remove(file);
    TBoxRecorder recorder;
    Form1().RecentMenu->actions()[0]->trigger();
    QTRY_COMPARE(recorder.Seen.size(), 1);
    QCOMPARE(recorder.Seen[0].Text,
             QString("ファイルを開けません\n%1: 指定されたパスが見つかりません").arg(file.c_str()));
    // The failed open takes the entry out of the menu and out of the settings.
    QCOMPARE(Form1().RecentMenu->actions().size(), 0);
    QVERIFY(Rig->ProgramSettings->RecentFiles().empty());
  }

  void theExportDialogStartsBesideThePatternWithItsName() {
    // A folder below the rig's own, so a dialog that started in the rig's folder would not pass.
    const std::filesystem::path folder = Rig->SettingsFile.parent_path() / "songs";
    std::filesystem::create_directory(folder);
    const std::filesystem::path file = folder / "groove.dat";
    std::ofstream(file, std::ios::binary) << FormatPattern(Pattern());
    Form1().OpenFile(file);
    QString name, where;
    auto seen = WhenModal([&](QWidget* modal) {
      auto* dialog = qobject_cast<QFileDialog*>(modal);
      // The name and folder are read in here, while the dialog exists; rejecting it then ends the
      // export.
      name = dialog->findChild<QLineEdit*>("fileNameEdit")->text();
      where = dialog->directory().absolutePath();
      dialog->reject();
    });
    Form1().ExportMidi->trigger();
    QVERIFY(*seen);
    QCOMPARE(name, QString("groove.mid"));
    QCOMPARE(where, QString::fromStdString(folder.string()));
  }

  void aBasicKitOnRequestAndStepsThatCannotSoundShowIt() {
    Form1().StartWithBasicKit->trigger();
    QVERIFY(Rig->ProgramSettings->StartWithBasicKit());
    // The switch above changes a setting; the kit comes in with the next new pattern.
    Form1().New->trigger();
    const int notes[] = {36, 38, 42, 46};
    for (int t = 0; t < 4; ++t) {
      QCOMPARE(*Pattern().NoteOf(t), notes[t]);
      QCOMPARE(Pattern().Track(t).Params, DefaultDrumParams(notes[t]));
      QVERIFY(!Form1().SpeedButton[t][0]->Dimmed());
    }
    // The kit fills four tracks, so the fifth, index 4, stays empty.
    QVERIFY(!Pattern().NoteOf(4));
    // The kit is the new pattern's starting state and no edit, so closing now would ask nothing.
    QVERIFY(!Form1().isWindowModified());
    QTest::mouseClick(Form1().SpeedButton[5][0], Qt::LeftButton);
    QVERIFY(Form1().SpeedButton[5][0]->Dimmed());
    QVERIFY2(Form1().StatusPanel->text().contains("トラック 6"), qPrintable(Form1().StatusPanel->text()));
  }

  // Keys played on "Pulsimo:in" reach the window through its event loop.
  void Play(std::uint8_t status, std::uint8_t note, std::uint8_t velocity) {
    const std::uint8_t message[] = {status, note, velocity};
    Rig->Keys.Receive(message);
  }

  void aKeyPlaysItsNoteAsTheTrackHoldingItOrWithItsDefaults() {
    Choose(2, 7);  // 42 Closed Hi-Hat on track 3
    Rig->Pattern().SetTrackParam(2, Panpot, 20);
    Form1().Volume->setFocus();  // no track focused: nothing is chosen
    std::size_t from = Sent().size();
    Play(0x93, 42, 77);  // any channel
    QTRY_VERIFY(SentSince(from).size() >= 21);
    TPatternSnapshot s = Pattern().Snapshot();
    const THitBurst onTrack = HitBurst(s, 77, 42, 2);
    QCOMPARE(SentSince(from), std::vector<TShortMessage>(onTrack.begin(), onTrack.end()));
    QCOMPARE(Form1().StatusPanel->text(), QString("ノート 42 Closed Hi-Hat、トラック 3"));
    // Its note-off follows the key, not the clock.
    from = Sent().size();
    Play(0x83, 42, 0);
    QTRY_COMPARE(SentSince(from), std::vector<TShortMessage>{NoteOffMessage(42)});

    // A note no track holds: its own defaults.
    from = Sent().size();
    Play(0x90, 27, 100);
    QTRY_VERIFY(SentSince(from).size() >= 21);
    s.Tracks[0].Note = 27;
    s.Tracks[0].Params = DefaultDrumParams(27);
    const THitBurst own = HitBurst(s, 100, 27, 0);
    QCOMPARE(SentSince(from), std::vector<TShortMessage>(own.begin(), own.end()));
    QCOMPARE(Form1().StatusPanel->text(), QString("ノート 27 High Q"));
    QVERIFY(!Rig->History().Modified() || Rig->History().CanUndo());
  }

  void aKeyChoosesOnlyWhereAskedAndTheStatusNamesTheTrackThatChanged() {
    Choose(1, 3);  // 38 Acoustic Snare on track 2
    // A list or a grid cell focused but closed: the key is heard only.
    Form1().ComboBox[5]->setFocus();
    std::size_t before = Sent().size();
    Play(0x99, 46, 100);  // 46 Open Hi-Hat
    QTRY_VERIFY(Sent().size() > before);
    QCOMPARE(Pattern().Track(5).Instrument, -1);
    Form1().SpeedButton[6][3]->setFocus();
    Play(0x99, 38, 100);
    QTRY_VERIFY(Form1().StatusPanel->text().contains("2"));
    QCOMPARE(Pattern().Track(6).Instrument, -1);

    // Its list open: the key chooses, in one step of undo, and sounds as the track now plays it.
    Form1().ComboBox[5]->showPopup();
    QTRY_VERIFY(Form1().ComboBox[5]->view()->isVisible());
    Play(0x99, 38, 100);
    QTRY_COMPARE(Pattern().Track(5).Instrument, 3);
    QCOMPARE(Pattern().Track(5).Params, DefaultDrumParams(38));
    QVERIFY2(Form1().StatusPanel->text().endsWith("6"), qPrintable(Form1().StatusPanel->text()));
    QTRY_VERIFY(!Form1().ComboBox[5]->view()->isVisible());
    Form1().Undo->trigger();
    QCOMPARE(Pattern().Track(5).Instrument, -1);

    // Choose by MIDI key on: the key chooses until it is off; one track at a time.
    Form1().ChooseByKey[6]->trigger();
    Form1().ChooseByKey[7]->trigger();
    QVERIFY(!Form1().ChooseByKey[6]->isChecked());
    Play(0x99, 88, 100);  // a note the list lacks changes nothing
    QTRY_VERIFY(Form1().StatusPanel->text().contains("88"));
    QCOMPARE(Pattern().Track(7).Instrument, -1);
    Play(0x99, 46, 100);
    QTRY_COMPARE(Pattern().Track(7).Instrument, 11);
    Form1().ChooseByKey[7]->trigger();
    Play(0x99, 42, 100);
    QTest::qWait(50);
    QCOMPARE(Pattern().Track(7).Instrument, 11);
  }

  void inputCanBeSwitchedOffAndASourceIsConnectedAndRemembered() {
    Form1().MidiInput->trigger();
    QVERIFY(!Rig->ProgramSettings->MidiInput());
    const std::size_t from = Sent().size();
    Play(0x99, 42, 100);
    // There is no event to wait for when nothing should happen, so the loop runs for a while to
    // let a wrong message show up.
    QTest::qWait(50);
    QCOMPARE(SentSince(from).size(), 0u);

    // The menu is filled when it is about to open; emitting the signal does that without a popup
    // on the screen.
    emit Form1().InputMenu->aboutToShow();
    QCOMPARE(Form1().InputMenu->actions().size(), 1);
    QCOMPARE(Form1().InputMenu->actions()[0]->text(), QString("JACK:Keyboard:out"));
    Form1().InputMenu->actions()[0]->trigger();
    // The prefix belongs to the entry and the setting; the connection itself is made with
    // "Keyboard:out".
    QCOMPARE(Rig->Connected, std::vector<std::string>{"Keyboard:out"});
    QCOMPARE(Rig->ProgramSettings->InputSource(), std::string("JACK:Keyboard:out"));
    // A source that is not there is refused, and the remembered one stays.
    QVERIFY(!Form1().ConnectInput("JACK:Gone:out"));
    QCOMPARE(Rig->ProgramSettings->InputSource(), std::string("JACK:Keyboard:out"));
  }
};

}  // namespace

int main(int argc, char** argv) { return RunWindowTest<TAuditionTest>(argc, argv); }

#include "audition_test.moc"
