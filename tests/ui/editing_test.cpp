// SPDX-License-Identifier: GPL-3.0-or-later
// What the window adds for its users: undo, the question about unsaved
// changes, keys, the playhead, any size, the wheel, export and dropping files.

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QDialogButtonBox>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeData>
#include <QProgressDialog>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QUrl>
#include <QWheelEvent>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/default_drum_params.h"
#include "core/drum_lists.h"
#include "midi/gs_drum_params.h"
#include "midi/standard_midi_file.h"
#include "modal.h"
#include "rig.h"
#include "tests/files/scratch_dir.h"
#include "ui/startup/application.h"

using namespace pulsimo;
using namespace pulsimo::test;

namespace {

using testing_files::ReadBytes;

// Answers the next file dialog with a name.
std::shared_ptr<bool> ChooseFile(const std::filesystem::path& file) {
  // The returned flag starts out unset and is the only proof that a dialog came, so callers arm
  // this before they trigger the action and check the flag afterwards.
  return WhenModal([file](QWidget* modal) {
    auto* edit = modal->findChild<QLineEdit*>("fileNameEdit");
    QVERIFY(edit);
    edit->setText(QString::fromStdString(file.string()));
    QTest::keyClick(edit, Qt::Key_Return);
  });
}

// Answers the unsaved-changes question with a button, and whatever the
// answer brings next (Save's file dialog) with then.
std::shared_ptr<bool> Answer(QMessageBox::StandardButton button, std::function<void()> then = nullptr) {
  // The follow-up runs before the click, because the click can bring up the next dialog and its
  // answer has to be waiting by then.
  return WhenModal([button, then](QWidget* modal) {
    QCOMPARE(modal->objectName(), QString("UnsavedChanges"));
    if (then) then();
    qobject_cast<QMessageBox*>(modal)->button(button)->click();
  });
}

// Turns the wheel over the widget's centre. Qt counts 120 units to a notch, so -1 sends -120,
// which moves a drop-down one entry forward. The event goes straight to the widget whether or not
// it has the focus, which is what the focus test needs.
void Wheel(QWidget* widget, int notches) {
  const QPointF at = widget->rect().center();
  QWheelEvent event(at, widget->mapToGlobal(at), QPoint(), QPoint(0, 120 * notches), Qt::NoButton, Qt::NoModifier,
                    Qt::NoScrollPhase, false);
  QApplication::sendEvent(widget, &event);
}

}  // namespace

// Drives the real window with clicks, keys and events, then compares the pattern, the history and
// what the window shows. Each test function and each data row gets its own rig from init, so no
// state passes from one to the next.
class TEditingTest : public QObject {
  Q_OBJECT

  std::unique_ptr<TRig> Rig;
  // Looked up through the rig at every call, so it stays right when a test builds a second rig. A
  // reference kept across that reset would dangle.
  TForm1& Form1() { return Rig->Form1(); }
  TDrumPattern& Pattern() { return Rig->Pattern(); }
  // The tests' own files go beside the rig's settings file.
  std::filesystem::path Folder() const { return Rig->SettingsFile.parent_path(); }

  // Sends the key where a user's key would go: to the widget with the focus, or to the window when
  // nothing has it.
  void Key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QWidget* to = QApplication::focusWidget() ? QApplication::focusWidget() : &Form1();
    QTest::keyClick(to, static_cast<Qt::Key>(key), modifiers);
  }

  // A pattern file with a kick on steps 1 and 9 at tempo 90.
  std::filesystem::path KickFile() {
    const auto file = Folder() / "kick.dat";
    // The first track line holds False or True for mute, the instrument's index, the velocity and
    // then the first step. The loop adds the other fifteen steps, and s == 8 is step 9 counted
    // from one. Six parameters end the line.
    std::string text = "90 , 2\r\nfalse,1,100,True";
    for (int s = 1; s < 16; ++s) text += s == 8 ? ",True" : ",False";
    text += ",0,0,0,0,0,0\r\n";
    // The other seven tracks have no instrument, written as -1, and no step set.
    for (int t = 1; t < 8; ++t) {
      text += "false,-1,100";
      for (int s = 0; s < 16; ++s) text += ",False";
      text += ",0,0,0,0,0,0\r\n";
    }
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // its path is returned. Binary mode keeps the line ends exactly as written.
    std::ofstream(file, std::ios::binary) << text;
    return file;
  }

 private slots:
  // Activation comes from the window system some time after the request, so the test waits for it.
  // Shortcuts only reach a window that is active.
  void init() {
    Rig = std::make_unique<TRig>();
    Form1().show();
    QVERIFY(QTest::qWaitForWindowExposed(&Form1()));
    Form1().activateWindow();
    QTRY_COMPARE(QApplication::activeWindow(), &Form1());
  }
  void cleanup() { Rig.reset(); }

  // Each row carries only its index, so the order of the names must match the cases of the switch
  // in the test below.
  void everyKindOfEditIsUndoneAndRedone_data() {
    QTest::addColumn<int>("kind");
    const char* kinds[] = {"step",
                           "mute",
                           "instrument with its defaults",
                           "velocity",
                           "six parameters",
                           "tempo",
                           "tempo caption",
                           "kit",
                           "clear all",
                           "open"};
    for (int k = 0; k < 10; ++k) QTest::newRow(kinds[k]) << k;
  }

  // Makes one edit of the given kind, then checks that a single undo brings back the exact content
  // from before and a single redo the content from after.
  void everyKindOfEditIsUndoneAndRedone() {
    QFETCH(int, kind);
    // Something to clear and to change.
    Pattern().SetStep(5, 5, true);
    Pattern().SetTempo("100");
    // Makes the two direct changes above the saved state. The modified mark is measured from here,
    // and the Undo check below shows that the history starts with nothing to take back.
    Rig->History().MarkSaved();
    const TPatternContent before = Pattern().Content();
    QVERIFY(!Form1().Undo->isEnabled());

    switch (kind) {
      case 0: QTest::mouseClick(Form1().SpeedButton[2][7], Qt::LeftButton); break;
      case 1: QTest::mouseClick(Form1().Mute[4], Qt::LeftButton); break;
      case 2:
        // No instrument is chosen yet, so the index is -1 and one Down lands on entry 0.
        Form1().ComboBox[1]->setFocus();
        QTest::keyClick(Form1().ComboBox[1], Qt::Key_Down);  // 35 Acoustic Bass Drum, with its six defaults
        break;
      case 3:
        Form1().Edit[6]->setFocus();
        QTest::keyClick(Form1().Edit[6], Qt::Key_Up);
        break;
      case 4: {
        // The answer is armed before the click, because the dialog runs inside the click and the
        // line after it is reached only once the dialog has closed.
        auto done = WhenModal([this](QWidget*) {
          for (QLineEdit* edit : Rig->Form2().Edit) edit->setText("7");
          QTest::mouseClick(Rig->Form2().Button1, Qt::LeftButton);
        });
        QTest::mouseClick(Form1().NrpnButton[3], Qt::LeftButton);
        QVERIFY(*done);
        break;
      }
      case 5:
        Form1().Edit9->setFocus();
        QTest::keyClick(Form1().Edit9, Qt::Key_Down);
        break;
      case 6: QTest::mouseClick(Form1().Label6, Qt::LeftButton); break;
      case 7:
        Form1().DrumSet->setFocus();
        QTest::keyClick(Form1().DrumSet, Qt::Key_Down);
        break;
      case 8: QTest::keyClick(&Form1(), Qt::Key_C, Qt::AltModifier); break;  // not the menu's key
      case 9: Form1().OpenFile(KickFile()); break;
    }
    if (kind == 8) Form1().clearClick();  // unmodified since the mark: no question
    // Kept for the redo check. The comparison that follows also catches a case whose input had no
    // effect, for which undo and redo would prove nothing.
    const TPatternContent after = Pattern().Content();
    QVERIFY(after != before);
    if (kind == 4) QCOMPARE(Pattern().Track(3).Params, (TDrumParams{7, 7, 7, 7, 7, 7}));
    QVERIFY(Form1().Undo->isEnabled());
    QCOMPARE(Form1().isWindowModified(), kind != 9);  // an opened file is the pattern's file

    // The edit may have opened a dialog or moved the activation, and Ctrl+Z would be lost on an
    // inactive window.
    Form1().activateWindow();
    QTRY_COMPARE(QApplication::activeWindow(), &Form1());
    QTest::keyClick(&Form1(), Qt::Key_Z, Qt::ControlModifier);
    QVERIFY(Pattern().Content() == before);
    // The controls must follow the undo as well as the pattern: the tempo box shows 100 again and
    // the step set at the start is down.
    QCOMPARE(Form1().Edit9->text(), QString("100"));
    QVERIFY(Form1().SpeedButton[5][5]->Down());
    // The reverse of the check before the undo. An ordinary edit undone is back at the saved
    // state, while undoing an open leaves content that differs from the opened file.
    QCOMPARE(Form1().isWindowModified(), kind == 9);
    QVERIFY(Form1().Redo->isEnabled());

    QTest::keyClick(&Form1(), Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    QVERIFY(Pattern().Content() == after);
    // One edit made one entry, so after a single redo nothing is left to redo.
    QVERIFY(!Form1().Redo->isEnabled());
    // The volume is no part of the pattern's file, and no edit of it.
    Pattern().SetVolume(20);
    QVERIFY(Pattern().Content() == after);
  }

  void unsavedChangesAreAskedAbout_data() {
    QTest::addColumn<QString>("action");
    QTest::addColumn<int>("answer");
    // Four actions with three answers each give twelve rows, named like "close, save".
    for (const char* action : {"close", "open", "clear", "new"})
      for (auto [name, answer] : {std::pair("save", QMessageBox::Save), std::pair("discard", QMessageBox::Discard),
                                  std::pair("cancel", QMessageBox::Cancel)})
        QTest::newRow(qPrintable(QString("%1, %2").arg(action, name))) << QString(action) << int(answer);
  }

  void unsavedChangesAreAskedAbout() {
    QFETCH(QString, action);
    QFETCH(int, answer);
    // One step set by hand is the unsaved change that the question is about.
    QTest::mouseClick(Form1().SpeedButton[0][0], Qt::LeftButton);
    QVERIFY(Form1().isWindowModified());
    const TPatternContent edited = Pattern().Content();
    const auto saved = Folder() / "saved.dat";
    const auto kick = KickFile();

    std::shared_ptr<bool> chosen;
    // The file dialog is answered only for Save, as the other two buttons bring none of their own.
    // Arming it for them would leave a waiting answer that could catch a later dialog.
    const auto asked = Answer(static_cast<QMessageBox::StandardButton>(answer), [&] {
      if (answer == QMessageBox::Save) chosen = ChooseFile(saved);
    });
    // Stays null unless Open gets as far as its own dialog, hence the test for null before it is
    // read.
    std::shared_ptr<bool> opened;
    if (action == "open" && answer != QMessageBox::Cancel) {
      // After the question, Open's own dialog, once Save's is done.
      QTimer::singleShot(answer == QMessageBox::Save ? 400 : 0, [&] { opened = ChooseFile(kick); });
    }
    if (action == "close") Form1().close();
    if (action == "open") Form1().Open->trigger();
    if (action == "clear") Form1().clear->trigger();
    if (action == "new") Form1().New->trigger();
    // The question may be answered only after the action has returned, so the flag is polled.
    QTRY_VERIFY(*asked);
    if (opened) QTRY_VERIFY(*opened);

    const bool cancelled = answer == QMessageBox::Cancel;
    // Cancel keeps everything as it was.
    if (cancelled) {
      QVERIFY(Pattern().Content() == edited);
      QVERIFY(Form1().isVisible());
      QVERIFY(!Form1().Closed());
      QVERIFY(Form1().isWindowModified());
    }
    // The file appears for Save alone. Its "True" can only come from the one step set by hand,
    // which shows that the edit was written before the action replaced or cleared the pattern.
    QCOMPARE(std::filesystem::exists(saved), answer == QMessageBox::Save);
    if (answer == QMessageBox::Save) QVERIFY(ReadBytes(saved).find("True") != std::string::npos);
    if (action == "close") QCOMPARE(Form1().Closed(), !cancelled);
    // Tempo 90 is the kick file's, so the open went through after the question.
    if (action == "open" && !cancelled) QTRY_COMPARE(Pattern().Tempo(), std::string("90"));
    if (action == "clear" && !cancelled) QVERIFY(!Pattern().Track(0).Steps[0]);
    // New forgets the file too: nothing to save, the title of a new pattern.
    if (action == "new" && !cancelled) {
      QVERIFY(!Pattern().Track(0).Steps[0]);
      QVERIFY(!Form1().isWindowModified());
      QCOMPARE(Form1().windowTitle(), QString("Pulsimo[*]"));
    }
  }

  void nothingUnsavedMeansNoQuestion() {
    // Made before the first action, so that a box shown by any of them is counted.
    TBoxRecorder recorder;
    Form1().clear->trigger();
    QTest::mouseClick(Form1().SpeedButton[0][0], Qt::LeftButton);
    // The second click takes the step out again. The content then equals the saved state, so
    // closing asks nothing even though two edits were made.
    QTest::mouseClick(Form1().SpeedButton[0][0], Qt::LeftButton);  // as it was
    Form1().close();
    QVERIFY(Form1().Closed());
    QCOMPARE(recorder.Seen.size(), 0);
  }

  void spaceAndTheShortcuts() {
    // Space plays and stops, even with the focus on a drop-down, which keeps its entry.
    Form1().ComboBox[2]->setFocus();
    // Qt's drop-down opens its list on Space when it has the focus. The checks below show that the
    // window takes the key first: the clock runs, the index is still -1 and the list stays closed.
    Key(Qt::Key_Space);
    QVERIFY(Rig->Clock.Running);
    QCOMPARE(Form1().ComboBox[2]->currentIndex(), -1);
    QVERIFY(!Form1().ComboBox[2]->view()->isVisible());
    // A text box would normally take Space as a character, and here too it has to stop the
    // playing.
    Form1().Edit9->setFocus();
    Key(Qt::Key_Space);
    QVERIFY(!Rig->Clock.Running);

    // Ctrl+O and Ctrl+S bring their dialogs; the menus show the keys.
    for (auto [key, dialog] : {std::pair(Qt::Key_O, Form1().OpenDialog1), std::pair(Qt::Key_S, Form1().SaveDialog1)}) {
      auto seen = WhenModal([dialog](QWidget* modal) {
        QCOMPARE(modal, dialog);
        // Rejected, so nothing is opened or saved and the next round starts from the same pattern.
        qobject_cast<QDialog*>(modal)->reject();
      });
      // A window is active again once a dialog has gone, as after a user's click.
      Form1().activateWindow();
      QTRY_COMPARE(QApplication::activeWindow(), &Form1());
      Key(key, Qt::ControlModifier);
      QTRY_VERIFY(*seen);
    }
    // Compared with the platform's standard key for Open, not with a fixed one.
    QCOMPARE(Form1().Open->shortcut(), QKeySequence(QKeySequence::Open));
    QVERIFY(!Form1().Undo->shortcut().isEmpty());

    // Ctrl+Q runs the close.
    Form1().activateWindow();
    QTRY_COMPARE(QApplication::activeWindow(), &Form1());
    QTest::keyClick(&Form1(), Qt::Key_Q, Qt::ControlModifier);
    QTRY_VERIFY(Form1().Closed());
  }

  void theGridMovesWithTheArrowsAndEnterToggles() {
    Form1().Mute[0]->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(Form1().Mute[0]));
    // Right from a mute leads to the first step of the same row.
    Key(Qt::Key_Right);
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(Form1().SpeedButton[0][0]));
    // From row 0, step 0, one Right and two Downs lead to row 2, step 1.
    Key(Qt::Key_Right);
    Key(Qt::Key_Down);
    Key(Qt::Key_Down);
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(Form1().SpeedButton[2][1]));
    // Return toggles the focused step as a click would, and the change can be undone.
    Key(Qt::Key_Return);
    QVERIFY(Pattern().Track(2).Steps[1]);
    QVERIFY(Form1().Undo->isEnabled());
    // At the edges the focus stays; left of the first step is the mute.
    for (int i = 0; i < 5; ++i) Key(Qt::Key_Left);
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(Form1().Mute[2]));
    // Enter on the number pad is a key of its own in Qt, so both it and Return are tried.
    Key(Qt::Key_Enter);
    QVERIFY(Pattern().Track(2).Muted);
    // Ten Downs from row 2 are more than the rows left, so the focus has to stop at row 7, the
    // last.
    for (int i = 0; i < 10; ++i) Key(Qt::Key_Down);
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(Form1().Mute[7]));
    // The grid's one Tab stop is the cell last focused.
    QCOMPARE(Form1().Mute[7]->focusPolicy(), Qt::StrongFocus);
    QCOMPARE(Form1().Mute[0]->focusPolicy(), Qt::ClickFocus);
  }

  void thePlayheadFollowsTheClock() {
    QTest::mouseClick(Form1().BitBtn2, Qt::LeftButton);  // Play
    QVERIFY(Rig->Clock.Running);
    // Called directly, so that the hidden mark is a result of the refresh and not of a refresh
    // that has yet to run.
    Form1().ShowPlayhead();
    QVERIFY(!Form1().Playhead->isVisible());  // nothing played yet
    // Three ticks play steps 0, 1 and 2, so the mark belongs on index 2.
    for (int tick = 0; tick < 3; ++tick) Rig->Clock.Fire();
    QTRY_COMPARE(Form1().Playhead->Step(), 2);  // on the window's own refresh
    QVERIFY(Form1().Playhead->isVisible());
    const QRect mark = Form1().Playhead->geometry();
    // The mark has to cover its step in every row without touching the next column. The buttons'
    // places are mapped to the client area first, because the mark's geometry is measured there.
    for (int t = 0; t < TrackCount; ++t) {
      const QRect step(Form1().SpeedButton[t][2]->mapTo(Form1().Client, QPoint()), Form1().SpeedButton[t][2]->size());
      QVERIFY(mark.contains(step));
      const QRect next(Form1().SpeedButton[t][3]->mapTo(Form1().Client, QPoint()), Form1().SpeedButton[t][3]->size());
      QVERIFY(!mark.intersects(next));
    }
    // With the three before, these make 18 ticks. The last has index 17, and 17 modulo 16 steps is
    // 1.
    for (int tick = 0; tick < 15; ++tick) Rig->Clock.Fire();  // round the bar to step 2 of the next
    QTRY_COMPARE(Form1().Playhead->Step(), 1);
    QTest::mouseClick(Form1().BitBtn1, Qt::LeftButton);  // Stop
    // Checked without waiting: Stop itself must hide the mark and set its step back to -1.
    QVERIFY(!Form1().Playhead->isVisible());
    QCOMPARE(Form1().Playhead->Step(), -1);
  }

  void theWheelActsOnlyWhereTheFocusIs() {
    // Puts the focus on a control that none of the first three wheel turns is aimed at.
    Form1().Volume->setFocus();
    // A switch of the device would add to the log, so an unchanged length shows that none took
    // place.
    const std::size_t logged = Rig->Log.size();
    Wheel(Form1().MIDIDev, -1);
    Wheel(Form1().ComboBox[0], -1);
    Wheel(Form1().UpDown[0], 1);
    QCOMPARE(Form1().MIDIDev->currentIndex(), 0);
    QCOMPARE(Rig->Log.size(), logged);  // no switch
    QCOMPARE(Pattern().Track(0).Instrument, -1);
    QCOMPARE(Pattern().Track(0).Velocity, std::string("100"));
    // With the focus, as ever.
    Form1().ComboBox[0]->setFocus();
    Wheel(Form1().ComboBox[0], -1);
    QCOMPARE(Form1().ComboBox[0]->currentIndex(), 0);
    // The focus goes to the edit while the wheel turns over the arrows beside it. The two count as
    // one control, and one notch up takes the velocity from 100 to 101.
    Form1().Edit[0]->setFocus();
    Wheel(Form1().UpDown[0], 1);
    QCOMPARE(Pattern().Track(0).Velocity, std::string("101"));
  }

  void theLayoutFollowsTheWindowsSize() {
    // Taken before the resize, as the measure that the grown button is compared with.
    const QRect design = Form1().SpeedButton[7][15]->geometry();
    const int fontBefore = Form1().Client->font().pixelSize();
    Form1().resize(Form1().width() * 3 / 2, Form1().height() * 3 / 2);
    QTRY_VERIFY(Form1().Layout->Scale() > 1.4);
    const QRect grown = Form1().SpeedButton[7][15]->geometry();
    // Positions and widths are whole pixels, so each may differ from the scaled value by one
    // through rounding.
    QVERIFY(std::abs(grown.x() - design.x() * Form1().Layout->Scale()) <= 1);
    QVERIFY(std::abs(grown.width() - design.width() * Form1().Layout->Scale()) <= 1);
    QVERIFY(Form1().Client->font().pixelSize() > fontBefore);

    // Below the smallest size it scrolls, and every control can be reached.
    Form1().resize(320, 240);
    QTRY_VERIFY(Form1().Scroll->verticalScrollBar()->isVisible());
    // The client area stops shrinking at its minimum and the scroll area shows a part of it.
    QCOMPARE(Form1().Client->size(), Form1().Client->minimumSize());
    Form1().Scroll->ensureWidgetVisible(Form1().Volume);
    const QRect shown = Form1().Scroll->viewport()->rect();
    // The control's place is mapped to the viewport after scrolling, so the check is about what
    // can be seen, and the whole control must fit.
    const QRect volume(Form1().Volume->mapTo(Form1().Scroll->viewport(), QPoint()), Form1().Volume->size());
    QVERIFY(shown.contains(volume));
  }

  void aLargerDesktopFontDrawsBothWindowsLarger() {
    // The rig from init was built with the usual font. It has to go, because the windows take
    // their size from the font in force when they are built.
    Rig.reset();
    QFont font = QApplication::font();
    const QFont before = font;
    font.setPointSize(12);  // 16 pixels at 96 dots per inch
    QApplication::setFont(font);
    Rig = std::make_unique<TRig>();
    // Put back at once, before any check can end the test early, so that later tests start with
    // the usual font. The windows already built keep the larger size.
    QApplication::setFont(before);
    // About 1.45, the factor by which everything should grow. The dialog's 393 pixels become about
    // 572.
    const double unit = 16.0 / 11.0;
    TForm2& dialog = Rig->Form2();
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QVERIFY(std::abs(dialog.width() - 393 * unit) <= 1);
    QVERIFY(dialog.font().pixelSize() >= 15);
    // The captions still end before their edits.
    for (int i = 0; i < DrumParamCount; ++i)
      QVERIFY2(dialog.Label[i]->geometry().right() < dialog.Edit[i]->geometry().left(),
               qPrintable(dialog.Label[i]->text()));
    dialog.hide();
    // 800 times the factor times 0.75 is about 873 pixels, less one for rounding.
    QVERIFY(Form1().Client->minimumWidth() >= 800 * unit * 0.75 - 1);
  }

  void aCancelledWavExportLeavesNoFile() {
    const auto wav = Folder() / "long.wav";
    // Long enough that Cancel comes first: 1000 bars at tempo 120, over half an hour of sound.
    ChooseInstrument(Pattern(), 0, 1);
    for (int s = 0; s < StepCount; ++s) Pattern().SetStep(0, s, true);
    const auto answered = AnswerExport(wav, 1000);
    auto cancelled = std::make_shared<bool>(false);
    // The export runs inside the trigger below, so the test cannot act in between. This timer
    // fires while the export handles events and looks for the progress dialog.
    QTimer progressPoll;
    connect(&progressPoll, &QTimer::timeout, [&] {
      auto* progress = qobject_cast<QProgressDialog*>(QApplication::activeModalWidget());
      // Other dialogs of the export come first and are passed over. Once Cancel has been clicked,
      // later ticks do nothing.
      if (!progress || *cancelled) return;
      *cancelled = true;
      const auto buttons = progress->findChildren<QAbstractButton*>();
      // A single button means that the one clicked can only be Cancel.
      QCOMPARE(buttons.size(), 1);
      QTest::mouseClick(buttons.first(), Qt::LeftButton);
    });
    progressPoll.start(20);
    Form1().ExportWav->trigger();
    QVERIFY(*answered);
    QVERIFY(*cancelled);
    QVERIFY(!std::filesystem::exists(wav));
    // Looks through the whole folder, so that a partly written file under another name is found as
    // well.
    for (const auto& entry : std::filesystem::directory_iterator(Folder()))
      QVERIFY2(entry.path().extension() != ".wav" && entry.path().filename().string().find("long") == std::string::npos,
               entry.path().c_str());
  }

  void aMidiExportIsTheRendersFile() {
    Pattern().SetStep(0, 0, true);
    Form1().ComboBox[0]->setCurrentIndex(1);
    const auto mid = Folder() / "beat.mid";
    const auto answered = AnswerExport(mid, 2);
    Form1().ExportMidi->trigger();
    QVERIFY(*answered);
    // A standard MIDI file begins with the four letters MThd.
    QCOMPARE(ReadBytes(mid).substr(0, 4), std::string("MThd"));
  }

  void theBarBoxRefusesWhatItCannotTakeAndSaysWhy() {
    const auto mid = Folder() / "many.mid";
    // Shared with both handlers and false until the inner one has seen the refusal, so a bar box
    // that never comes up fails the test too.
    auto refused = std::make_shared<bool>(false);
    WhenModal([&, refused](QWidget* files) {
      auto* edit = files->findChild<QLineEdit*>("fileNameEdit");
      QVERIFY(edit);
      edit->setText(QString::fromStdString(mid.string()));
      // Armed before Return is pressed below, as that key accepts the file's name and brings up
      // the bar box.
      WhenModal([refused](QWidget* choice) {
        auto* bars = choice->findChild<QLineEdit*>("Bars");
        QVERIFY(bars);
        bars->setText("3000");  // never cut to 300
        auto* buttons = choice->findChild<QDialogButtonBox*>();
        // Ok must leave the box open with the text as typed and the reason shown. The reason has
        // to name the limit, 1000.
        buttons->button(QDialogButtonBox::Ok)->click();
        auto* problem = choice->findChild<QLabel*>("Problem");
        *refused = problem && problem->isVisible() && choice->isVisible() && bars->text() == "3000";
        QVERIFY(problem->text().contains("1000"));
        // Ends the export without a valid number of bars, so no file may be written.
        buttons->button(QDialogButtonBox::Cancel)->click();
      });
      QTest::keyClick(edit, Qt::Key_Return);
    });
    Form1().ExportMidi->trigger();
    QVERIFY(*refused);
    QVERIFY(!std::filesystem::exists(mid));
  }

  void aDrumSetupFileSetsTheTracksValuesAsOneStepOfUndo() {
    Form1().OpenFile(KickFile());
    const TPatternContent before = Pattern().Content();
    const auto syx = Folder() / "kick.syx";
    {
      // Two values are for note 36, which the kick file's first track plays, and one for note 44,
      // which no track plays. The block closes the file before it is dropped.
      std::ofstream out(syx, std::ios::binary);
      for (const TDrumSetupMessage& m :
           {DrumSetupMessage(TvaLevel, 36, 50), DrumSetupMessage(Panpot, 36, 20), DrumSetupMessage(Panpot, 44, 1)})
        out.write(reinterpret_cast<const char*>(m.data()), static_cast<std::streamsize>(m.size()));
    }
    // Dropped on a pattern with no unsaved change or with one, it asks nothing.
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(QString::fromStdString(syx.string()))});
    const QPoint at = Form1().rect().center();
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&Form1(), &enter);
    QVERIFY(enter.isAccepted());
    // Made between entering and dropping, so the drop meets an unsaved change. No answer to a
    // question is armed here, since none should come.
    QTest::mouseClick(Form1().SpeedButton[1][1], Qt::LeftButton);
    QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&Form1(), &drop);
    // The drop may be carried out after its event has returned, so the first value is waited for.
    QTRY_COMPARE(Pattern().Track(0).Params[TvaLevel], 50);
    QCOMPARE(Pattern().Track(0).Params[Panpot], 20);
    QVERIFY2(Form1().StatusPanel->text().contains("kick.syx"), qPrintable(Form1().StatusPanel->text()));
    // Note 44 has no track to go to, and the status line has to mention it.
    QVERIFY2(Form1().StatusPanel->text().contains("44"), qPrintable(Form1().StatusPanel->text()));
    // Still the pattern of its own file, changed.
    QCOMPARE(Form1().windowTitle(), QString("kick.dat[*] - Pulsimo"));
    QVERIFY(Form1().isWindowModified());
    // One undo takes back both values together. The step clicked before the drop is an entry of
    // its own and stays.
    Form1().Undo->trigger();
    QCOMPARE(Pattern().Track(0).Params, before.Tracks[0].Params);
    QVERIFY(Pattern().Content() != before);  // the step set by hand is still set
  }

  void aSongsDrumPartBecomesANewPatternAsOneStepOfUndo() {
    Form1().OpenFile(KickFile());
    const TPatternContent kick = Pattern().Content();
    TMidiFile song;
    // The tempo event's 07 A1 20 is 500000 microseconds to a quarter note, which is tempo 120.
    // Status 99 is a note-on for channel 10, the drum channel, here note 38 at velocity 77. The
    // same note at velocity 0 ends it.
    song.Tracks.push_back({{0, TMidiFileEvent::TKind::Meta, {0xFF, 0x51, 0x07, 0xA1, 0x20}},
                           {0, TMidiFileEvent::TKind::Channel, {0x99, 38, 77}},
                           {240, TMidiFileEvent::TKind::Channel, {0x99, 38, 0}}});
    const auto mid = Folder() / "song.mid";
    std::ofstream(mid, std::ios::binary) << WriteMidiFile(song);
    Form1().ImportDrumPartFile(mid);
    QCOMPARE(Pattern().Tempo(), std::string("120"));
    QCOMPARE(InstrumentNote(Pattern().Track(0).Instrument), 38);
    QCOMPARE(Pattern().Track(0).Velocity, std::string("77"));
    QVERIFY(Pattern().Track(0).Steps[0]);
    QVERIFY2(Form1().StatusPanel->text().contains("1"), qPrintable(Form1().StatusPanel->text()));
    // A new pattern of its own: saving it asks for a name.
    QCOMPARE(Form1().windowTitle(), QString("Pulsimo[*]"));
    QVERIFY(Form1().isWindowModified());
    // Tempo, instrument, velocity and steps all came from one import, so a single undo must
    // restore the kick pattern completely.
    Form1().Undo->trigger();
    QVERIFY(Pattern().Content() == kick);
    // What is no MIDI file is told, and changes nothing.
    QString said;
    // The main and the further text are joined, so the file's name may stand in either.
    const auto told = WhenModal([&said](QWidget* modal) {
      auto* box = qobject_cast<QMessageBox*>(modal);
      said = box->text() + "\n" + box->informativeText();
      box->accept();
    });
    // A pattern file is given in place of a MIDI file. It must be refused with a message and leave
    // the pattern as the undo left it.
    Form1().ImportDrumPartFile(KickFile());
    QVERIFY(*told);
    QVERIFY2(said.contains("kick.dat"), qPrintable(said));
    QVERIFY(Pattern().Content() == kick);
  }

  void aSongsCopyTakesThePatternsDrumSetup() {
    Form1().OpenFile(KickFile());
    TMidiFile song;
    // A program change on the drum channel, then note 36 struck at 480 and ended at 960. The song
    // carries no drum setup of its own, so any found in the copy was put there by the export.
    song.Tracks.push_back({{0, TMidiFileEvent::TKind::Channel, {0xC9, 0}},
                           {480, TMidiFileEvent::TKind::Channel, {0x99, 36, 100}},
                           {960, TMidiFileEvent::TKind::Channel, {0x99, 36, 0}}});
    const auto mid = Folder() / "song.mid", copy = Folder() / "copy.mid";
    std::ofstream(mid, std::ios::binary) << WriteMidiFile(song);
    // The song first, then the copy, offered beside it under both names.
    std::shared_ptr<bool> named;
    QString offered;
    const auto chosen = WhenModal([&](QWidget* modal) {
      QCOMPARE(modal->objectName(), QString("SongDialog"));
      // The answer to the second dialog is armed inside the first one's handler, before Return
      // closes that first dialog.
      named = WhenModal([&](QWidget* next) {
        // Read before the name is replaced, to check later what the program suggested by itself.
        offered = next->findChild<QLineEdit*>("fileNameEdit")->text();
        auto* edit = next->findChild<QLineEdit*>("fileNameEdit");
        edit->setText(QString::fromStdString(copy.string()));
        QTest::keyClick(edit, Qt::Key_Return);
      });
      auto* edit = modal->findChild<QLineEdit*>("fileNameEdit");
      edit->setText(QString::fromStdString(mid.string()));
      QTest::keyClick(edit, Qt::Key_Return);
    });
    Form1().ExportDrumSetupIntoSong->trigger();
    QVERIFY(*chosen);
    QTRY_VERIFY(named && *named);
    // The suggestion joins the song's name and the pattern's.
    QCOMPARE(offered, QString("song - kick.mid"));
    const auto written = ReadMidiFile(ReadBytes(copy));
    QVERIFY(written);
    // Counts the messages that can be read back as drum setup. The pattern uses one instrument, so
    // one message for each of its parameters is expected.
    int setup = 0;
    for (const TMidiFileEvent& e : written->Tracks[0])
      setup += e.Kind == TMidiFileEvent::TKind::SystemExclusive && ReadDrumSetupMessage(e.Bytes) ? 1 : 0;
    QCOMPARE(setup, DrumParamCount);
    QVERIFY2(Form1().StatusPanel->text().contains("copy.mid"), qPrintable(Form1().StatusPanel->text()));
    // Compared with the song serialized afresh, byte for byte.
    QCOMPARE(ReadBytes(mid), WriteMidiFile(song));  // the song as it was
  }

  void aDroppedPatternOpensAsOpenWould() {
    const auto kick = KickFile();
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(QString::fromStdString(kick.string()))});
    const QPoint at = Form1().rect().center();
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&Form1(), &enter);
    QVERIFY(enter.isAccepted());
    QTest::mouseClick(Form1().SpeedButton[1][1], Qt::LeftButton);  // unsaved: asked first
    // Armed before the drop, because a pattern file replaces the whole pattern and so asks about
    // the step just clicked, unlike a drum setup file.
    const auto asked = Answer(QMessageBox::Discard);
    QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&Form1(), &drop);
    QTRY_VERIFY(*asked);
    QTRY_COMPARE(Pattern().Tempo(), std::string("90"));
    QCOMPARE(Form1().windowTitle(), QString("kick.dat[*] - Pulsimo"));
    // The opened file is now the pattern's own, so the discarded edit leaves no modified mark.
    QVERIFY(!Form1().isWindowModified());

    // What is no pattern file is not taken.
    QMimeData other;
    other.setUrls({QUrl::fromLocalFile("/tmp/notes.txt")});
    QDragEnterEvent refused(at, Qt::CopyAction, &other, Qt::LeftButton, Qt::NoModifier);
    // Cleared first, so that an accepted event could only be the window's doing.
    refused.setAccepted(false);
    QApplication::sendEvent(&Form1(), &refused);
    QVERIFY(!refused.isAccepted());
  }
};

int main(int argc, char** argv) { return RunWindowTest<TEditingTest>(argc, argv); }

#include "editing_test.moc"
