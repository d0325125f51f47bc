// SPDX-License-Identifier: GPL-3.0-or-later
// Start-up, shutdown, the device switch, the transport and the File menu,
// on fakes of the MIDI output and the clock.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>
#include <QTest>
#include <csignal>
#include <fstream>

#include "core/default_drum_params.h"
#include "files/pattern_file.h"
#include "midi/gs_messages.h"
#include "modal.h"
#include "output/synth/synth_output_service.h"
#include "rig.h"
#include "tests/output/synth/sound_font_files.h"
#include "ui/startup/application.h"
#include "ui/startup/command_line.h"

using namespace pulsimo;
using namespace pulsimo::test;

namespace {

// Looks only at words sent from index from on. A test notes Sent.size() before it acts, so volumes
// sent earlier cannot satisfy the check.
bool SentVolume(const TFakeOutputService& output, std::size_t from, int volume) {
  for (std::size_t i = from; i < output.Sent.size(); ++i)
    if (output.Sent[i] == ShortMessage(ControlChangeCh10, ChannelVolumeControl, volume)) return true;
  return false;
}

void WriteFile(const std::filesystem::path& path, const std::string& text) {
  // Binary mode keeps the \r\n and stray bytes of the texts exactly as given. The stream closes on
  // return, so the program under test finds the whole file.
  std::ofstream out(path, std::ios::binary);
  out << text;
}

// Chooses a File menu item from the keyboard: Alt+F, then its access key.
void FileMenu(TForm1& form, Qt::Key item) {
  // The access keys work in the active window, as after a dialog has closed.
  form.activateWindow();
  QTRY_COMPARE(QApplication::activeWindow(), &form);
  QTest::keyClick(&form, Qt::Key_F, Qt::AltModifier);
  // The item's key goes to the menu itself, so the menu has to be up before it is pressed.
  QTRY_VERIFY(form.N1->isVisible());
  QTest::keyClick(form.N1, item);
}

// Answers the next file dialog by typing a name and pressing Enter; changes
// not saved are let go first.
std::shared_ptr<bool> TypeFileName(const QString& name) {
  // Call this before opening the dialog. The flag turns true just before the name is typed, so it
  // says that a dialog came, not that the program accepted the name; the tests check the outcome
  // separately.
  return WhenModal(
      [name](QWidget* modal) {
        auto* edit = modal->findChild<QLineEdit*>("fileNameEdit");
        QVERIFY(edit);
        edit->setFocus();
        edit->setText(name);
        QTest::keyClick(edit, Qt::Key_Return);
      },
      true);
}

}  // namespace

// QTest runs the private slots as test functions; Show above them is a plain helper. The tests
// build their own TRig, so settings folder, log, fake output and clock start fresh. Where a
// message box is expected, a TBoxRecorder has to exist before the action that raises it, because
// the box holds the caller until something clicks it.
class TProgramTest : public QObject {
  Q_OBJECT

  void Show(TRig& rig) {
    rig.Form1().show();
    // Clicks and keys need a window that is really on screen, so the helper waits for that before
    // a test goes on.
    QVERIFY(QTest::qWaitForWindowExposed(&rig.Form1()));
  }

 private slots:
  // Defined below the class. Being declared first, it also runs first, before the tests that open
  // file dialogs.
  void qtSettingsStayBesideTheProgramsOwn();
  void withoutDevicesOneMessageComesBeforeTheWindowAndTheOtherOnceItIsUp() {
    TBoxRecorder recorder;
    // The recorder comes first because the first message appears inside this constructor, which
    // would otherwise wait for a click. That is also why the count can be compared without
    // waiting.
    auto rig = std::make_unique<TRig>(std::vector<std::string>{});
    QCOMPARE(recorder.Seen.size(), 1);
    QCOMPARE(recorder.Seen[0].Text, QString("ＭＩＤＩ音源がないのでこのソフトは利用できません"));
    QVERIFY(!rig->Form1().isVisible());
    QCOMPARE(rig->Form1().MIDIDev->count(), 0);
    Show(*rig);
    // The second message comes from the event loop after the window is shown, so this one needs a
    // wait.
    QTRY_COMPARE(recorder.Seen.size(), 2);
    QCOMPARE(recorder.Seen[1].Text, QString("ＭＩＤＩデバイスが開けません"));
    for (const TBoxSeen& seen : recorder.Seen) {
      QCOMPARE(seen.Title, QString("Pulsimo"));
      QCOMPARE(seen.Icon, QMessageBox::Warning);
    }
    // Without a device the grid can still be edited.
    QTest::mouseClick(rig->Form1().SpeedButton[0][0], Qt::LeftButton);
    QVERIFY(rig->Pattern().Track(0).Steps[0]);
    rig->Form1().close();
    // No device is stored as number -1 with an empty name.
    QCOMPARE(rig->Settings(), std::string("[dev]\r\nnum=-1\r\ngakki=\r\n\r\n"));
  }

  void aFailureInStartUpIsReportedAndTheWindowStillWorks() {
    TBoxRecorder recorder;
    // The function given to the rig runs before start-up proper, so the fake already throws when
    // the program asks for device names.
    TRig rig({"A"}, [](TRig& r) { r.Output.OnDeviceName = [] { throw std::runtime_error("device query failed"); }; });
    QCOMPARE(recorder.Seen.size(), 1);
    QCOMPARE(recorder.Seen[0].Icon, QMessageBox::Critical);
    // The exception's text has no full stop; the program adds one for the box.
    QCOMPARE(recorder.Seen[0].Text, QString("device query failed."));
    Show(rig);
    // The controls were bound all the same.
    QTest::mouseClick(rig.Form1().Mute[2], Qt::LeftButton);
    QVERIFY(rig.Pattern().Track(2).Muted);
    QVERIFY(rig.Form1().Mute[2]->Down());
  }

  void closeRightAfterStartWritesTheChosenDevice() {
    TRig rig({"A", "B"});
    Show(rig);
    QCOMPARE(rig.Form1().MIDIDev->currentText(), QString("A"));
    // Nothing was changed by hand here, yet closing still writes the device that start-up
    // selected: index 0, name A.
    rig.Form1().close();
    QVERIFY(!rig.Form1().isVisible());
    QCOMPARE(rig.Settings(), std::string("[dev]\r\nnum=0\r\ngakki=A\r\n\r\n"));
  }

  void closeWhilePlayingStopsTheClockBeforeTheDeviceCloses() {
    TRig rig({"A", "B"});
    Show(rig);
    QTest::mouseClick(rig.Form1().BitBtn2, Qt::LeftButton);
    QVERIFY(rig.Clock.Running);
    // Drops what start-up and Play logged, so that the comparison below covers the close alone.
    rig.Log.clear();
    rig.Form1().close();
    // The order matters: with the clock stopped no further step can be sent, and the notes have to
    // be silenced while the device is still open.
    QCOMPARE(rig.Log, TLog({"clock stop", "all sound off", "close"}));
    QVERIFY(!rig.Clock.Running);
    QVERIFY(!rig.Settings().empty());
  }

  void aSettingsFileThatCannotBeWrittenIsReportedAndTheProgramClosesAnyway() {
    // A plain file where the settings folder should be.
    QTemporaryDir folder;
    // A path below a plain file cannot be created, so writing the settings must fail, whatever
    // rights the test runs with.
    const std::filesystem::path blocker = std::filesystem::path(folder.path().toStdString()) / "blocker";
    WriteFile(blocker, "x");
    TRig blocked({"A"}, nullptr, blocker / "pulsimo.ini");
    Show(blocked);
    // Created after the window is up, so the count covers the messages of the close.
    TBoxRecorder recorder;
    blocked.Form1().close();
    QCOMPARE(recorder.Seen.size(), 1);
    QCOMPARE(recorder.Seen[0].Icon, QMessageBox::Critical);
    QCOMPARE(recorder.Seen[0].Title, QString("Pulsimo"));
    QVERIFY(recorder.Seen[0].Text.contains("pulsimo.ini"));
    QVERIFY(!blocked.Form1().isVisible());
    // A second close (the session ending) does not run the sequence again.
    blocked.Form1().FormClose();
    QCOMPARE(recorder.Seen.size(), 1);
  }

  void aSettingsFileThatIsAPipeNeitherStallsStartUpNorIsReplaced() {
    QTemporaryDir folder;
    const std::filesystem::path pipe = std::filesystem::path(folder.path().toStdString()) / "pulsimo.ini";
    QCOMPARE(mkfifo(pipe.c_str(), 0600), 0);
    // A writer that holds the pipe open and says nothing.
    const int writer = open(pipe.c_str(), O_RDWR | O_NONBLOCK);
    // On Linux, O_RDWR opens a FIFO without waiting for the other end. While this descriptor stays
    // open, a plain read of the pipe would find neither data nor an end of file and would block,
    // which is the stall the test rules out.
    QVERIFY(writer >= 0);
    TBoxRecorder recorder;
    TRig rig({"A", "B"}, nullptr, pipe);  // start-up returns: read as an empty document
    // With nothing read there is no remembered device, so the first one is opened.
    QCOMPARE(rig.Only("open"), TLog({"open 0 ok"}));
    Show(rig);
    // Told once, as the window comes up: it is not read, and nothing is saved over it.
    QTRY_COMPARE(recorder.Seen.size(), 1);
    QVERIFY(recorder.Seen[0].Text.contains("通常のファイルではありません"));
    rig.Form1().close();
    QCOMPARE(recorder.Seen.size(), 1);
    // Saving by putting a new file in its place would have left a regular file here.
    QVERIFY(std::filesystem::is_fifo(pipe));
    close(writer);
  }

  void aSettingsFileTooLongToReadIsToldOnceAndKeptByteForByte() {
    QTemporaryDir folder;
    const std::filesystem::path file = std::filesystem::path(folder.path().toStdString()) / "pulsimo.ini";
    // The padding alone is ten bytes over the limit, so the file is too long whatever the limit
    // is. The entry at its head is valid, which shows that the length is what keeps the file from
    // being read.
    const std::string text = "[recent]\r\nfile1=/a.dat\r\n" + std::string(SettingsSizeLimit + 10, ';');
    WriteFile(file, text);
    TBoxRecorder recorder;
    TRig rig({"A", "B"}, nullptr, file);
    Show(rig);
    QTRY_COMPARE(recorder.Seen.size(), 1);
    QVERIFY(recorder.Seen[0].Text.contains("pulsimo.ini"));
    // Gives the program a changed setting to save. The unchanged file at the end then means that
    // saving was held back, not that there was nothing to write.
    rig.Form1().ChangedOnly->trigger();
    rig.Form1().close();
    QCOMPARE(recorder.Seen.size(), 1);
    QVERIFY(rig.Settings() == text);
  }

  void theLinesTheProgramDoesNotOwnSurviveARunInTheirPlace() {
    const std::string before =
        "; Pulsimo's settings\n"
        "owner=me\n"
        "[dev]\n"
        "; the module on the desk\n"
        "num=1\n"
        "gakki=B\n"
        "\n"
        "[mine]\n"
        "x = 1\n";
    // The file is written before start-up reads it. It names device B, which exists at index 1, so
    // closing has no new device values to store.
    TRig rig({"A", "B"}, [&](TRig& r) { WriteFile(r.SettingsFile, before); });
    Show(rig);
    rig.Form1().ChangedOnly->trigger();
    rig.Form1().close();
    // The old text keeps its bare \n line ends, comments and spacing byte for byte. Just the new
    // section is added at the end, with \r\n.
    QCOMPARE(rig.Settings(), before + "[window]\r\nchanged_only=1\r\n\r\n");
  }

  void aPatternNamedInBytesThatAreNotUtf8OpensFromTheCommandLine() {
    TRig rig;
    // The bytes FF and FE cannot occur in valid UTF-8, so the name does not survive a trip through
    // QString.
    const std::filesystem::path file = rig.SettingsFile.parent_path() / "\xff\xfe groove.dat";
    {
      TDrumPattern pattern;
      ChooseInstrument(pattern, 0, 5);
      SavePattern(pattern, file);
    }
    std::string program = "pulsimo", name = file.string();
    char* argv[] = {program.data(), name.data()};
    // In a UTF-8 locale the decoding replaces both bad bytes, and the result can no longer lead to
    // the file. The path therefore has to be taken from argv, with the decoded text as a mere
    // pointer to the right argument.
    const std::filesystem::path given = RawArgument(2, argv, QString::fromLocal8Bit(argv[1]));
    QCOMPARE(given.string(), file.string());
    rig.Form1().OpenFile(given);
    // Instrument 5 was put in the saved pattern, so finding it here proves that this very file was
    // read.
    QCOMPARE(rig.Pattern().Track(0).Instrument, 5);
  }

  void aNameWithAnAmpersandReadsRightInOpenRecent() {
    TRig rig;
    const std::filesystem::path file = rig.SettingsFile.parent_path() / "a&b.dat";
    SavePattern(rig.Pattern(), file);
    rig.Form1().OpenFile(file);
    QAction* item = rig.Form1().RecentMenu->findChild<QAction*>("Recent1");
    QVERIFY(item);
    // In a menu text Qt takes a single & as the mark of an access key; && shows as one &.
    QVERIFY2(item->text().endsWith("/a&&b.dat"), qPrintable(item->text()));
  }

  void aLoopOfLinksInTheRecentFilesIsToldAsOne() {
    TRig rig;
    const std::filesystem::path folder = rig.SettingsFile.parent_path();
    // Each link points at the other, so following them never reaches a file.
    std::filesystem::create_symlink(folder / "loop2.dat", folder / "loop1.dat");
    std::filesystem::create_symlink(folder / "loop1.dat", folder / "loop2.dat");
    TBoxRecorder recorder;
    // The call returns once the recorder has clicked the box away, so the count needs no wait.
    rig.Form1().OpenRecent(folder / "loop1.dat");
    QCOMPARE(recorder.Seen.size(), 1);
    QVERIFY2(recorder.Seen[0].Text.contains("シンボリックリンク"), qPrintable(recorder.Seen[0].Text));
  }

  void theEndOfTheSessionRunsTheCloseSequence() {
    TRig rig({"A", "B"});
    // Must come before the signal is raised: with its default action SIGTERM would end the test
    // process.
    rig.Program->WatchSessionEnd(*qApp);
    Show(rig);
    QTest::mouseClick(rig.Form1().BitBtn2, Qt::LeftButton);
    rig.Log.clear();
    std::raise(SIGTERM);
    // The raise itself does not wait for the window to close; the loop has to run until it has.
    QTRY_VERIFY(rig.Form1().Closed());
    // The same order as when the user closes the window during play.
    QCOMPARE(rig.Log, TLog({"clock stop", "all sound off", "close"}));
    QCOMPARE(rig.Settings(), std::string("[dev]\r\nnum=0\r\ngakki=A\r\n\r\n"));
  }

  void theSessionEndingWithTheDialogOpenClosesItStoringNothing() {
    TRig rig({"A"});
    rig.Program->WatchSessionEnd(*qApp);
    Show(rig);
    // Runs inside the dialog's own event loop. The wait at its end keeps that loop turning until
    // the signal has closed the dialog.
    auto found = WhenModal([&rig](QWidget*) {
      TForm2& dialog = rig.Form2();
      dialog.Edit[0]->setFocus();
      QTest::keyClick(dialog.Edit[0], Qt::Key_Up);
      std::raise(SIGTERM);
      QTRY_VERIFY(!dialog.isVisible());
    });
    // This click returns after the dialog has closed, so the answer has run by then and its flag
    // can be read directly.
    QTest::mouseClick(rig.Form1().NrpnButton[0], Qt::LeftButton);
    QVERIFY(*found);
    QVERIFY(rig.Form1().Closed());
    // The Up key changed a value in the dialog, but without OK the pattern keeps its 0.
    QCOMPARE(rig.Pattern().GetTrackParam(0, PitchCoarse), 0);
    QCOMPARE(rig.Settings(), std::string("[dev]\r\nnum=0\r\ngakki=A\r\n\r\n"));
  }

  void theSessionEndingDuringStartUpLeavesTheWindowUnshown() {
    std::shared_ptr<bool> found;
    // The watch for a modal window is set up before start-up, because the message about missing
    // devices opens inside the rig's constructor. SIGTERM then arrives while that message is on
    // screen.
    TRig rig(std::vector<std::string>{}, [&found](TRig& r) {
      r.Program->WatchSessionEnd(*qApp);
      found = WhenModal([](QWidget*) { std::raise(SIGTERM); });
    });
    QVERIFY(*found);
    QVERIFY(rig.Program->EndRequested());
    QVERIFY(!rig.Form1().isVisible());
    // The second message of a start without devices was not shown to nobody.
    QVERIFY(!QApplication::activeModalWidget());
  }

  void playDisablesTheDeviceChoiceAndPlayAndStopEnablesThem() {
    TRig rig;
    Show(rig);
    TForm1& form = rig.Form1();
    QTest::mouseClick(form.BitBtn2, Qt::LeftButton);
    QVERIFY(!form.MIDIDev->isEnabled());
    QVERIFY(!form.BitBtn2->isEnabled());
    QVERIFY(form.BitBtn1->isEnabled());
    // Unlike the device choice, the tempo stays editable during play.
    QVERIFY(form.Edit9->isEnabled());
    // A step is a quarter of a beat: 60000 / 120 / 4 = 125 ms.
    QCOMPARE(rig.Clock.Interval, 125u);
    QCOMPARE(form.Label8->text(), QString("125"));
    // Clicking the disabled Play does nothing.
    QTest::mouseClick(form.BitBtn2, Qt::LeftButton);
    QCOMPARE(rig.Clock.Starts, 1);
    QTest::mouseClick(form.BitBtn1, Qt::LeftButton);
    QVERIFY(!rig.Clock.Running);
    QVERIFY(form.MIDIDev->isEnabled());
    QVERIFY(form.BitBtn2->isEnabled());
  }

  void tempoCaptionAt120ChangesNothingElsewhereItRestartsTheClock() {
    TRig rig;
    Show(rig);
    TForm1& form = rig.Form1();
    QTest::mouseClick(form.BitBtn2, Qt::LeftButton);
    QTest::mouseClick(form.Label6, Qt::LeftButton);
    QCOMPARE(rig.Clock.Starts, 1);  // no restart at 120
    form.Edit9->setFocus();
    QTest::keyClick(form.Edit9, Qt::Key_Up);
    QCOMPARE(form.Edit9->text(), QString("121"));
    QCOMPARE(rig.Clock.Starts, 2);
    // 60000 / 121 / 4 is 123.97; the fraction is dropped, not rounded, which gives 123.
    QCOMPARE(rig.Clock.Interval, 123u);
    QCOMPARE(form.Label8->text(), QString("123"));
    QTest::mouseClick(form.Label6, Qt::LeftButton);
    QCOMPARE(form.Edit9->text(), QString("120"));
    // From 121 the caption does change the tempo, hence a third start of the clock, back at 125
    // ms.
    QCOMPARE(rig.Clock.Starts, 3);
    QCOMPARE(rig.Clock.Interval, 125u);
  }

  void theNextHitCarriesTheVolumeTheCaptionSets() {
    TRig rig;
    Show(rig);
    TForm1& form = rig.Form1();
    form.ComboBox[0]->setFocus();
    QTest::keyClick(form.ComboBox[0], Qt::Key_Down);  // 35 Acoustic Bass Drum
    QTest::mouseClick(form.SpeedButton[0][0], Qt::LeftButton);
    QTest::mouseClick(form.SpeedButton[0][1], Qt::LeftButton);
    form.Volume->setFocus();
    // Ten presses lower the volume from 100 to 90.
    for (int i = 0; i < 10; ++i) QTest::keyClick(form.Volume, Qt::Key_Left);
    QTest::mouseClick(form.BitBtn2, Qt::LeftButton);
    // Taken again before the second step, so that the 90 of the first step is not counted there.
    std::size_t from = rig.Output.Sent.size();
    rig.Clock.Fire();  // step 1
    QVERIFY(SentVolume(rig.Output, from, 90));
    QTest::mouseClick(form.Label5, Qt::LeftButton);
    QCOMPARE(form.Volume->value(), 100);
    from = rig.Output.Sent.size();
    rig.Clock.Fire();  // step 2
    QVERIFY(SentVolume(rig.Output, from, 100));
    // The old value must be gone altogether, not sent ahead of the new one.
    QVERIFY(!SentVolume(rig.Output, from, 90));
  }

  void aDeviceSwitchShowsItsThreeTexts() {
    TRig rig({"A", "B"});
    Show(rig);
    rig.Log.clear();
    rig.Form1().MIDIDev->setFocus();
    // A key press counts as the user's choice and runs the switch; a selection made by the program
    // itself does not.
    QTest::keyClick(rig.Form1().MIDIDev, Qt::Key_Down);  // the user chooses B
    QCOMPARE(rig.Form1().MIDIDev->currentText(), QString("B"));
    // These two texts are soon replaced, so the log is the place to see them. The third one stays
    // in the panel and is read there.
    QCOMPARE(rig.Only("status"), TLog({"status 音源切り替え中", "status 音源初期化中"}));
    QCOMPARE(rig.Form1().StatusPanel->text(), QString("音源切り替え完了"));
    QCOMPARE(rig.Only("open"), TLog({"open 1 ok"}));
    // The one panel spans the status bar.
    QVERIFY(rig.Form1().StatusPanel->width() > rig.Form1().StatusBar1->width() - 40);
    rig.Form1().close();
    QCOMPARE(rig.Settings(), std::string("[dev]\r\nnum=1\r\ngakki=B\r\n\r\n"));
  }

  void aSoundFontThatCannotBeUsedIsReportedAndAGoodOneRemembered() {
    TRig rig({"A"});
    Show(rig);
    const std::filesystem::path folder = rig.SettingsFile.parent_path();
    // A RIFF file whose form is WAVE where a SoundFont has sfbk: it exists and opens, but is of
    // the wrong kind.
    WriteFile(folder / "not.sf2", "RIFF....WAVE");
    TBoxRecorder recorder;
    rig.Form1().UseSoundFont((folder / "missing.sf2").string());
    rig.Form1().UseSoundFont((folder / "not.sf2").string());
    // Both calls returned after their boxes were answered, so the two messages are here in the
    // order of the calls.
    QCOMPARE(recorder.Seen.size(), 2);
    QVERIFY(recorder.Seen[0].Text.contains("missing.sf2"));
    QVERIFY(recorder.Seen[0].Text.contains("ファイルがありません"));
    QVERIFY(recorder.Seen[1].Text.contains("SoundFont ファイルではありません"));

    // One that passes the checks but FluidSynth cannot load: refused in its
    // words, and nothing is remembered.
    testing::WriteSoundFont(folder / "bags.sf2", {.BrokenPresetBags = true});
    rig.Form1().UseSoundFont((folder / "bags.sf2").string());
    QCOMPARE(recorder.Seen.size(), 3);
    QVERIFY(recorder.Seen[2].Text.contains("bags.sf2"));

    // One with none of the kits is refused as such; one with a kit but not
    // the standard one plays over the installed font, and says so.
    testing::WriteSoundFont(folder / "piano.sf2", {.Bank = 0});
    rig.Form1().UseSoundFont((folder / "piano.sf2").string());
    QCOMPARE(recorder.Seen.size(), 4);
    QVERIFY2(recorder.Seen[3].Text.contains("piano.sf2"), qPrintable(recorder.Seen[3].Text));
    testing::WriteSoundFont(folder / "sfx.sf2", {.Program = 56});
    rig.Form1().UseSoundFont((folder / "sfx.sf2").string());
    // Still four: a font with a kit of its own is accepted without a box, and the label tells that
    // it plays on top of another.
    QCOMPARE(recorder.Seen.size(), 4);
    QVERIFY2(rig.Form1().PlayingSoundFont->text().endsWith(" + sfx.sf2"),
             qPrintable(rig.Form1().PlayingSoundFont->text()));

    testing::WriteSoundFont(folder / "good.sf2");
    rig.Form1().UseSoundFont((folder / "good.sf2").string());
    QCOMPARE(recorder.Seen.size(), 4);
    rig.Form1().close();
    // The last accepted font is the one stored. The refused ones left no trace, and sfx.sf2,
    // accepted before, has been replaced.
    QVERIFY(rig.Settings().find("[synth]\r\nsoundfont=" + (folder / "good.sf2").string() + "\r\n") !=
            std::string::npos);
    QVERIFY(rig.Settings().find("[dev]\r\nnum=0\r\ngakki=A\r\n") != std::string::npos);
  }

  void aRememberedSoundFontThatCannotBeUsedIsToldAtStartAndForgotten() {
    // One the checks refuse: told at start-up, gone from the file.
    {
      TBoxRecorder recorder;
      TRig rig({"A"}, [](TRig& r) {
        // The length 12 is needed because the text holds zero bytes, at the first of which a plain
        // literal would end. It is a bare header: RIFF, a size of 4, and the sfbk form that those
        // 4 bytes cover, with no chunks after it.
        WriteFile(r.SettingsFile.parent_path() / "header.sf2", std::string("RIFF\4\0\0\0sfbk", 12));
        WriteFile(r.SettingsFile, "[synth]\r\nsoundfont=" + (r.SettingsFile.parent_path() / "header.sf2").string() +
                                      "\r\n[other]\r\nkeep=this\r\n");
      });
      // The start-up of the window program: the remembered font is checked first.
      const TUserSoundFont font = RememberedSoundFont(*rig.ProgramSettings);
      QVERIFY(!font.Fonts);
      QVERIFY(font.Problem.find("header.sf2") != std::string::npos);
      // The section goes along with its single key, while the section the program does not own
      // stays.
      QCOMPARE(rig.Settings(), std::string("[other]\r\nkeep=this\r\n"));
    }
    // One FluidSynth cannot load: the synth plays the installed fonts, and
    // the window tells why once the synth has tried.
    QTemporaryDir fonts;
    const std::filesystem::path bags = std::filesystem::path(fonts.path().toStdString()) / "bags.sf2";
    testing::WriteSoundFont(bags, {.BrokenPresetBags = true});
    // Declared before the rig that uses it, so it is destroyed after the rig. The broken font
    // comes first and the installed ones are there to fall back on.
    TSynthOutputService synth({TSoundFontPaths{bags, {}}, true, FindSoundFonts()});
    TBoxRecorder recorder;
    TRig rig(
        {"A"}, [&](TRig& r) { WriteFile(r.SettingsFile, "[synth]\r\nsoundfont=" + bags.string() + "\r\n"); }, {},
        nullptr, &synth);
    QTRY_COMPARE(recorder.Seen.size(), 1);
    QVERIFY(recorder.Seen[0].Text.contains("bags.sf2"));
    QVERIFY(synth.SoundFonts() == FindSoundFonts());
    // The window is still open here, so the font is forgotten as soon as the failure is known, not
    // at the close.
    QVERIFY(rig.Settings().find("soundfont") == std::string::npos);
  }

  void aLostDeviceIsShownAndPlayOpensItAgain() {
    TRig rig({"A", "B"});
    Show(rig);
    rig.Output.HealthNow.Lost = true;
    // Nothing announces the loss to the window; it notices the fake's changed health by itself a
    // little later, hence the wait.
    QTRY_COMPARE(rig.Form1().StatusPanel->text(), QString("ＭＩＤＩデバイスとの接続が切れました"));
    // Play on a lost device runs the switch to it first, then plays.
    rig.Log.clear();
    // Clearing the log just before leaves out the open of start-up, so the one found below belongs
    // to this click.
    QTest::mouseClick(rig.Form1().BitBtn2, Qt::LeftButton);
    const TLog opens = rig.Only("open");
    QCOMPARE(opens.size(), 1);
    QCOMPARE(opens[0], std::string("open 0 ok"));
    QVERIFY(rig.Clock.Running);
    QCOMPARE(rig.Form1().StatusPanel->text(), QString("音源切り替え完了"));
    QTest::mouseClick(rig.Form1().BitBtn1, Qt::LeftButton);
  }

  void openingTheDeviceListShowsDevicesThatCameSinceStartUp() {
    TRig rig({"A", "B"}, [](TRig& r) { WriteFile(r.SettingsFile, "[dev]\r\nnum=1\r\ngakki=B\r\n"); });
    Show(rig);
    // C comes in at the front and moves B from index 1 to 2. The choice has to be found again by
    // name; keeping the index would select A.
    rig.Output.Devices = {"C", "A", "B"};
    // Opening the list is what reads the devices anew; it is closed at once because the refreshed
    // entries are all that is needed.
    rig.Form1().MIDIDev->showPopup();
    rig.Form1().MIDIDev->hidePopup();
    QCOMPARE(rig.Form1().MIDIDev->count(), 3);
    QCOMPARE(rig.Form1().MIDIDev->currentText(), QString("B"));
    QCOMPARE(rig.Only("open"), TLog({"open 1 ok"}));  // the choice is kept, not switched
  }

  void theProgramSelectingADeviceDoesNotSwitch() {
    // Start-up selects the remembered device; no switch texts, one open.
    TRig rig({"A", "B"}, [](TRig& r) { WriteFile(r.SettingsFile, "[dev]\r\nnum=1\r\ngakki=B\r\n"); });
    QCOMPARE(rig.Form1().MIDIDev->currentText(), QString("B"));
    // A single open means that B was chosen before a device was opened, not switched to after A.
    QCOMPARE(rig.Only("open"), TLog({"open 1 ok"}));
    QCOMPARE(rig.Only("status"), TLog({"status "}));  // the panel, empty, as the device opened
    QVERIFY(rig.Form1().StatusPanel->text().isEmpty());
  }

  void openingABadFileShowsItsMessageAndChangesNothing_data() {
    QTest::addColumn<QString>("content");  // "" for no file at all
    QTest::addColumn<QString>("reason");
    // Empty content tells the test to write no file, so the path it types does not exist.
    QTest::newRow("no such file") << "" << QString("指定されたパスが見つかりません");
    // The second line ends too early, and the reason names that line.
    QTest::newRow("cut short") << "120,0\r\nFalse,3,100\r\n" << QString("パターンではありません: 2 行目");
  }

  void openingABadFileShowsItsMessageAndChangesNothing() {
    QFETCH(QString, content);
    TRig rig;
    Show(rig);
    // Leaves a change that is not saved. The program may therefore ask about it first, and the
    // step shows afterwards whether the failed open touched the pattern.
    QTest::mouseClick(rig.Form1().SpeedButton[4][9], Qt::LeftButton);
    const std::filesystem::path file = rig.SettingsFile.parent_path() / "bad.dat";
    if (!content.isEmpty()) WriteFile(file, content.toStdString());
    auto typed = TypeFileName(QString::fromStdString(file.string()));
    // The recorder reacts to message boxes alone, so it leaves the file dialog to the answer set
    // up above.
    TBoxRecorder recorder;
    FileMenu(rig.Form1(), Qt::Key_O);
    QTRY_VERIFY(*typed);
    QTRY_COMPARE(recorder.Seen.size(), 1);
    // The first line as always, then the file and why.
    const QStringList lines = recorder.Seen[0].Text.split('\n');
    QCOMPARE(lines.size(), 2);
    QCOMPARE(lines[0], QString("ファイルを開けません"));
    QVERIFY2(lines[1].startsWith(QString::fromStdString(file.string()) + ": "), qPrintable(lines[1]));
    // Skips the path and the colon and space after it; what remains must equal the row's reason.
    QTEST(lines[1].mid(static_cast<int>(file.string().size()) + 2), "reason");
    QCOMPARE(recorder.Seen[0].Icon, QMessageBox::Warning);
    QVERIFY(rig.Pattern().Track(4).Steps[9]);
    QVERIFY(rig.Form1().SpeedButton[4][9]->Down());
    QCOMPARE(rig.Pattern().Tempo(), std::string("120"));
  }

  void savedAndOpenedThePatternComesBackAndTheControlsFollow() {
    TRig rig;
    Show(rig);
    TForm1& form = rig.Form1();
    form.ComboBox[3]->setFocus();
    // The list starts with nothing chosen, at index -1. Sixteen presses lead to index 15, and as
    // its notes begin at 27 that is 27 + 15 = 42.
    for (int i = 0; i < 16; ++i) QTest::keyClick(form.ComboBox[3], Qt::Key_Down);  // 27 ... 42 Closed Hi-Hat
    rig.Pattern().SetTrackParam(3, Panpot, 12);                                    // as if edited in the dialog
    QTest::mouseClick(form.SpeedButton[3][2], Qt::LeftButton);
    QTest::mouseClick(form.Mute[3], Qt::LeftButton);
    form.Edit9->setFocus();
    QTest::keyClick(form.Edit9, Qt::Key_Down);

    // Save under a name without extension: ".dat" is added; Save As asks
    // before it replaces the file (and the recorder says yes).
    const QString base = QString::fromStdString((rig.SettingsFile.parent_path() / "beat").string());
    // The first round is Save on a pattern that has no file yet, so it asks for a name. The second
    // is Save As under the same name, when beat.dat already exists.
    for (int round = 0; round < 2; ++round) {
      auto typed = TypeFileName(base);
      TBoxRecorder recorder;
      FileMenu(form, round == 0 ? Qt::Key_S : Qt::Key_A);
      QTRY_VERIFY(*typed);
      // Several ticks of the recorder, so that an unwanted question in the first round would have
      // been seen by the time the count is compared.
      QTest::qWait(50);
      // The round is also the expected count: 0 boxes for the new file, 1 for the question about
      // replacing it.
      QTRY_COMPARE(recorder.Seen.size(), round);
      if (round == 1) QVERIFY2(recorder.Seen[0].Text.contains("beat.dat"), qPrintable(recorder.Seen[0].Text));
      QTRY_VERIFY(!form.Modified());
    }
    QVERIFY(std::filesystem::exists((base + ".dat").toStdString()));

    // Clears the controls first, so that what they show after the open can only come from the
    // file.
    FileMenu(form, Qt::Key_C);
    QCOMPARE(form.ComboBox[3]->currentIndex(), -1);
    QCOMPARE(form.Edit9->text(), QString("120"));

    auto typed = TypeFileName(base + ".dat");
    FileMenu(form, Qt::Key_O);
    QTRY_VERIFY(*typed);
    QTRY_COMPARE(form.ComboBox[3]->currentText(), QString("42 Closed Hi-Hat"));
    QVERIFY(form.SpeedButton[3][2]->Down());
    QVERIFY(form.Mute[3]->Down());
    QCOMPARE(form.Edit9->text(), QString("119"));
    // 60000 / 119 / 4 is 126.05, cut to 126.
    QCOMPARE(form.Label8->text(), QString("126"));
    // The file's parameters, not the note's defaults: opening is not the user's choice.
    QCOMPARE(rig.Pattern().GetTrackParam(3, Panpot), 12);
  }

  void aFailedSaveIsReportedAndTheProgramGoesOn() {
    TRig rig;
    Show(rig);
    // The folder in the path does not exist, so the file cannot be created.
    const QString name = QString::fromStdString((rig.SettingsFile.parent_path() / "no-such-folder" / "x.dat").string());
    auto typed = TypeFileName(name);
    TBoxRecorder recorder;
    FileMenu(rig.Form1(), Qt::Key_S);
    QTRY_VERIFY(*typed);
    QTRY_COMPARE(recorder.Seen.size(), 1);
    QCOMPARE(recorder.Seen[0].Icon, QMessageBox::Critical);
    QCOMPARE(recorder.Seen[0].Title, QString("Pulsimo"));
    QVERIFY(recorder.Seen[0].Text.contains("x.dat"));
    QVERIFY(recorder.Seen[0].Text.endsWith("."));
    // The failed save must leave the window usable: a click still reaches the pattern.
    QTest::mouseClick(rig.Form1().SpeedButton[0][3], Qt::LeftButton);
    QVERIFY(rig.Pattern().Track(0).Steps[3]);
  }
};

// Qt's file dialogs keep their state beside the program's settings, never in
// the user's config folder (the tests' own, in XDG_CONFIG_HOME).
void TProgramTest::qtSettingsStayBesideTheProgramsOwn() {
  TRig rig;
  { QFileDialog dialog(&rig.Form1()); }
  // QFileDialog stores its state when it is destroyed, so the end of the block above is what
  // writes this file.
  QVERIFY(QFileInfo::exists(rig.Folder.filePath("QtProject.conf")));
  const QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
  // With an empty variable the next check would look in the root folder and pass without proving
  // anything.
  QVERIFY(!config.isEmpty());
  QVERIFY(!QFileInfo::exists(config + "/QtProject.conf"));
}

int main(int argc, char** argv) { return RunWindowTest<TProgramTest>(argc, argv); }

#include "program_test.moc"
