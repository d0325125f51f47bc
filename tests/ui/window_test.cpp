// SPDX-License-Identifier: GPL-3.0-or-later
// The main window and the NRPN dialog, driven as a user drives them.
#include <QAbstractButton>
#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QListView>
#include <QMenu>
#include <QTest>
#include <functional>
#include <memory>

#include "core/default_drum_params.h"
#include "core/drum_lists.h"
#include "modal.h"
#include "rig.h"
#include "ui/startup/application.h"
#include "ui/startup/program.h"
#include "ui/widgets/message_boxes_qt.h"

using namespace pulsimo;
using namespace pulsimo::test;

namespace {

// The six edits GS shows.
QStringList Texts(const std::array<QLineEdit*, TForm2::RowCount>& edits) {
  QStringList texts;
  // The dialog's array has RowCount edits. Reading stops at DrumParamCount, so the result has the
  // same length as the text form of a TDrumParams and the two can be compared directly.
  for (int i = 0; i < DrumParamCount; ++i) texts << edits[static_cast<std::size_t>(i)]->text();
  return texts;
}

QStringList Texts(const TDrumParams& params) {
  QStringList texts;
  for (std::int32_t v : params) texts << QString::number(v);
  return texts;
}

}  // namespace

// Drives the windows with synthetic mouse and key events and then checks both what they show and
// what the pattern stores. Qt Test calls init before each test and each data row and cleanup after
// it, so each starts on a fresh rig with the default pattern and its own settings folder. The
// accessors below reach through Rig and hold only between those two calls. InDialog and the Choose
// helpers carry the steps that need care with modal windows and popups.
class TWindowTest : public QObject {
  Q_OBJECT

  std::unique_ptr<TRig> Rig;

  TDrumPattern& Pattern() { return Rig->Pattern(); }
  TForm1& Form1() { return Rig->Form1(); }
  TForm2& Form2() { return Rig->Form2(); }

  // Opens the NRPN dialog of a track with its button and runs answer inside it.
  void InDialog(int track, const std::function<void(TForm2&)>& answer) {
    // Set up before the click, because the modal dialog holds the click until it is closed and the
    // answer has to run meanwhile. A failed QCOMPARE inside answer returns from answer alone, so
    // control still comes back here and the dialog can be rejected.
    auto found = WhenModal([this, answer](QWidget* modal) {
      QCOMPARE(modal, &Form2());
      answer(Form2());
      if (Form2().isVisible()) Form2().reject();  // a failed check must not hang the test
    });
    QTest::mouseClick(Form1().NrpnButton[track], Qt::LeftButton);
    // Shows that the answer really ran. Without it, a button that opened nothing would pass with
    // none of the checks inside the dialog made.
    QVERIFY(*found);
    QVERIFY(!Form2().isVisible());
  }

  // Each press moves one row down. From no choice (-1) the first press lands on row 0, so 10
  // presses end on row 9; from row 0, 3 presses end on row 3.
  void ChooseWithKeyboard(QComboBox* list, int presses) {
    list->setFocus();
    for (int i = 0; i < presses; ++i) QTest::keyClick(list, Qt::Key_Down);
  }

  void ChooseWithMouse(QComboBox* list, int index) {
    list->showPopup();
    // The popup is a separate window that may show and hide with a delay, hence the waits on both
    // sides of the click. A QVERIFY that fails here leaves this helper only; the test calling it
    // goes on, marked as failed.
    QListView* view = qobject_cast<QListView*>(list->view());
    QVERIFY(view);
    QTRY_VERIFY(view->isVisible());
    const QModelIndex item = view->model()->index(index, 0);
    // A row outside the visible part of a long list has no place to click until it is scrolled in.
    // visualRect is in the viewport's coordinates, so the click goes to the viewport and not to
    // the view.
    view->scrollTo(item);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(item).center());
    QTRY_VERIFY(!view->isVisible());
  }

 private slots:
  void init() {
    Rig = std::make_unique<TRig>();
    Form1().show();
    // The tests send clicks and ask for focus and visibility, which need a window that is really
    // on the screen.
    QVERIFY(QTest::qWaitForWindowExposed(&Form1()));
  }

  void cleanup() { Rig.reset(); }

  // What a screen reader says of each control a user can reach, in both windows.
  void everyControlHasANameForAScreenReader() {
    QStringList nameless;
    for (QWidget* window : {static_cast<QWidget*>(&Form1()), static_cast<QWidget*>(&Form2())})
      for (QWidget* w : window->findChildren<QWidget*>()) {
        // What can take the focus or a click: buttons, edits, lists, sliders.
        if (w->focusPolicy() == Qt::NoFocus && !qobject_cast<QAbstractButton*>(w)) continue;
        // isVisibleTo asks whether the control would show if its window did. Form2 is closed
        // during this test, so a plain isVisible would skip its controls.
        if (!w->isVisibleTo(window) || qobject_cast<QMenu*>(w)) continue;
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(w);
        if (!a || a->text(QAccessible::Name).trimmed().isEmpty())
          nameless << w->objectName() + " (" + w->metaObject()->className() + ")";
      }
    // The names are gathered first and checked once, so one failing run lists every control that
    // lacks a name.
    QVERIFY2(nameless.isEmpty(), qPrintable(nameless.join(", ")));
    // A step's name says its track, instrument, place and state; it follows the pattern.
    const auto name = [](QWidget* w) { return QAccessible::queryAccessibleInterface(w)->text(QAccessible::Name); };
    // Indexes count from 0 and the spoken names from 1: track 2, step 4 is read out as track 3,
    // step 5.
    Rig->History().Edit([](TDrumPattern& p) {
      ChooseInstrument(p, 2, *InstrumentOfNote(42));
      p.SetStep(2, 4, true);
    });
    QCOMPARE(name(Form1().SpeedButton[2][4]), QString("トラック 3、42 Closed Hi-Hat、ステップ 5、オン"));
    QCOMPARE(name(Form1().SpeedButton[2][5]), QString("トラック 3、42 Closed Hi-Hat、ステップ 6、オフ"));
    QCOMPARE(name(Form1().NrpnButton[2]), QString("トラック 3 の NRPN"));
    QCOMPARE(name(Form1().Mute[2]), QString("トラック 3、ミュートなし"));
    Rig->History().Edit([](TDrumPattern& p) { p.SetMuted(2, true); });
    QCOMPARE(name(Form1().Mute[2]), QString("トラック 3、ミュート"));
    QVERIFY(!QAccessible::queryAccessibleInterface(Form1().Edit[2])->text(QAccessible::Description).isEmpty());
  }

  void startsAsItShouldLook() {
    // "Pulsimo", and the mark of changes not saved when there are some.
    QCOMPARE(Form1().windowTitle(), QString("Pulsimo[*]"));
    // windowTitle returns the [*] placeholder as it was set. Qt puts the mark there, or nothing,
    // according to isWindowModified, so the two are checked separately.
    QVERIFY(!Form1().isWindowModified());
    // The area above the status bar: 600 less the bar's 19 leaves 581.
    QCOMPARE(Form1().Client->size(), QSize(800, 600 - 19));
    QCOMPARE(Form1().StatusBar1->height(), 19);
    for (int t = 0; t < TrackCount; ++t) {
      // -1 is a combo box with nothing chosen, though its list is already filled with the
      // instruments.
      QCOMPARE(Form1().ComboBox[t]->currentIndex(), -1);
      QCOMPARE(Form1().ComboBox[t]->count(), InstrumentCount);
      QCOMPARE(Form1().Edit[t]->text(), QString("100"));
      QVERIFY(!Form1().Mute[t]->Down());
      for (int s = 0; s < StepCount; ++s) QVERIFY(!Form1().SpeedButton[t][s]->Down());
    }
    QCOMPARE(Form1().Edit9->text(), QString("120"));
    QCOMPARE(Form1().DrumSet->currentText(), QString("01  Standard"));
    QCOMPARE(Form1().Volume->value(), 100);
    // A first start (no settings file yet) says how to begin.
    QCOMPARE(Form1().StatusPanel->text(), QString("トラックの楽器を選ぶか、ファイル > 例を開く を選んでください"));
    // Each control under its own name, where the layout puts it.
    auto* step = Form1().findChild<QWidget*>("SpeedButton7_16");
    // findChild gives null for an unknown name, so this is checked before the geometry is read.
    // The step buttons count tracks from 0 and the group boxes from 1, which is why
    // SpeedButton7_16 has GroupBox8 as its parent.
    QVERIFY(step);
    QCOMPARE(step->geometry(), QRect(663, 16, 23, 22));
    QCOMPARE(step->parentWidget()->objectName(), QString("GroupBox8"));
    QCOMPARE(Form1().findChild<QWidget*>("SpeedButton0_5")->geometry(), QRect(389, 16, 23, 22));
    // The lists of the first two rows differ by one pixel in place and width, yet both end at 201:
    // 41 + 160 and 40 + 161.
    QCOMPARE(Form1().findChild<QWidget*>("ComboBox1")->geometry(), QRect(41, 16, 160, 21));
    QCOMPARE(Form1().findChild<QWidget*>("ComboBox2")->geometry(), QRect(40, 16, 161, 21));
    QCOMPARE(Form1().findChild<QWidget*>("UpDown4")->geometry(), QRect(248, 15, 15, 21));
    QCOMPARE(Form1().findChild<QWidget*>("GroupBox3")->geometry(), QRect(8, 140, 777, 49));
    QCOMPARE(Form1().findChild<QWidget*>("BitBtn2")->geometry(), QRect(100, 19, 38, 25));
    QCOMPARE(Form1().findChild<QWidget*>("Volume")->geometry(), QRect(527, 460, 179, 45));
    QCOMPARE(Form1().findChild<QWidget*>("MIDIDev")->geometry(), QRect(472, 8, 209, 21));
    QCOMPARE(Form1().findChild<QMenu*>("N1")->title(), QString("ファイル(&F)"));
    QVERIFY(!Form1().windowIcon().isNull());
    QCOMPARE(Form1().windowIcon().availableSizes().size(), 7);
    QStringList items;
    // Separators are actions too and take a place in the list, so a separator that moves fails the
    // comparison as an item would.
    for (QAction* a : Form1().N1->actions()) items << a->text();
    // The three items of old among the additions.
    QCOMPARE(items, QStringList({"新規(&N)", "開く(&O)", "最近使ったファイル(&R)", "例を開く(&X)",
                                 "MIDI ファイルからドラムパートを読み込む(&I)...", "保存(&S)",
                                 "名前を付けて保存(&A)...", "全消去(&C)", "", "MIDI ファイルに書き出す(&M)...",
                                 "WAV ファイルに書き出す(&W)...", "ドラムセットアップを書き出す(&D)...",
                                 "ドラムセットアップを MIDI ファイルに入れる(&L)...", "", "終了(&Q)"}));
    QVERIFY(!Form2().isVisible());
    QCOMPARE(Form2().windowTitle(), QString("NRPN - トラック 1: 楽器なし"));
  }

  void tabGoesThroughTheFieldsInTheirOrder() {
    QList<QWidget*> expected;
    for (int t = 0; t < TrackCount; ++t) expected << Form1().Edit[t] << Form1().ComboBox[t] << Form1().NrpnButton[t];
    // The grid comes last, as one stop.
    expected << Form1().Edit9 << Form1().BitBtn1 << Form1().BitBtn2 << Form1().MIDIDev << Form1().DrumSet
             << Form1().Mute[0] << Form1().Volume;
    Form1().activateWindow();
    // Starts on the last field of the expected order, so the first Tab has to wrap round to the
    // first track's velocity. The loop then goes the whole circle and ends on Volume again.
    Form1().Volume->setFocus();
    // The focus arrives only once the window is active, which can take a moment; until then
    // focusWidget may be null and could not be sent a key.
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(Form1().Volume));
    for (QWidget* next : expected) {
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
      QCOMPARE(QApplication::focusWidget(), next);
    }
  }

  void stepToggleChangesThatStepAlone() {
    QTest::mouseClick(Form1().SpeedButton[2][4], Qt::LeftButton);
    for (int t = 0; t < TrackCount; ++t)
      for (int s = 0; s < StepCount; ++s) {
        // The whole grid is compared, in the pattern and in the buttons, so a click that also
        // reached a neighbouring step or track would be caught.
        const bool expected = t == 2 && s == 4;
        QCOMPARE(Pattern().Track(t).Steps[s], expected);
        QCOMPARE(Form1().SpeedButton[t][s]->Down(), expected);
      }
    QCOMPARE(Form1().SpeedButton[2][4]->Picture(), TToggleButton::TPicture::Down);
    QTest::mouseClick(Form1().SpeedButton[2][4], Qt::LeftButton);
    QVERIFY(!Pattern().Track(2).Steps[4]);
    QCOMPARE(Form1().SpeedButton[2][4]->Picture(), TToggleButton::TPicture::Up);
  }

  void muteToggleShowsPressedWhileHeldThenDown() {
    TToggleButton* mute = Form1().Mute[5];
    QTest::mousePress(mute, Qt::LeftButton);
    QCOMPARE(mute->Picture(), TToggleButton::TPicture::Pressed);
    QVERIFY(!Pattern().Track(5).Muted);  // a click is press and release
    QTest::mouseRelease(mute, Qt::LeftButton);
    QVERIFY(Pattern().Track(5).Muted);
    QCOMPARE(mute->Picture(), TToggleButton::TPicture::Down);
    for (int t = 0; t < TrackCount; ++t) QCOMPARE(Pattern().Track(t).Muted, t == 5);
    // The track is still muted here, so this shows that the disabled picture takes precedence over
    // the one for Down.
    mute->setEnabled(false);
    QCOMPARE(mute->Picture(), TToggleButton::TPicture::Disabled);
  }

  void choosingAnInstrumentLoadsItsDefaultsWhichTheDialogShows() {
    ChooseWithKeyboard(Form1().ComboBox[1], 10);  // none -> 27 High Q ... 36 Bass Drum 1, in note order
    // The pattern stores an instrument number and not a row of the list, which is sorted by note:
    // row 9, note 36, is instrument 1. InstrumentRow goes the other way, from number 7 to its row.
    QCOMPARE(Pattern().Track(1).Instrument, 1);
    QCOMPARE(Form1().ComboBox[1]->currentText(), QString("36 Bass Drum 1"));
    ChooseWithMouse(Form1().ComboBox[6], InstrumentRow(7));  // 42 Closed Hi-Hat
    QCOMPARE(Pattern().Track(6).Instrument, 7);

    InDialog(1, [](TForm2& dialog) {
      QCOMPARE(Texts(dialog.Edit), QStringList({"64", "127", "64", "0", "0", "0"}));
      QTest::mouseClick(dialog.Button2, Qt::LeftButton);
    });
    InDialog(6, [](TForm2& dialog) {
      QCOMPARE(Texts(dialog.Edit), QStringList({"64", "105", "84", "31", "0", "0"}));
      // Edit a value and store it...
      dialog.Edit[1]->setFocus();
      QTest::keyClick(dialog.Edit[1], Qt::Key_Down);
      QTest::mouseClick(dialog.Button1, Qt::LeftButton);
    });
    // The second edit is TvaLevel. One Down took it from 105 to 104, and Button1 stored it.
    QCOMPARE(Pattern().GetTrackParam(6, TvaLevel), 104);
    // ...then choosing the same entry again puts the defaults back.
    ChooseWithMouse(Form1().ComboBox[6], InstrumentRow(7));
    // The second choice leaves the list's current index as it was, so the defaults have to be
    // loaded on the choice itself and not on a change of index.
    QCOMPARE(Pattern().GetTrackParam(6, TvaLevel), 105);
    // The other tracks kept theirs.
    QCOMPARE(Texts(Pattern().Track(1).Params), Texts(DefaultDrumParams(36)));
    // Track 0 has no instrument chosen, and its parameters are still zeros.
    QCOMPARE(Texts(Pattern().Track(0).Params), QStringList({"0", "0", "0", "0", "0", "0"}));
  }

  // Each row presses more often than the range allows, except the single step. Velocity starts at
  // 100, so 40 presses up would reach 140 and 120 down would reach -20; tempo 997 with 5 up would
  // reach 1002.
  void upDownsStopAtTheirEndsAndNeverWrap_data() {
    QTest::addColumn<QString>("edit");
    QTest::addColumn<QString>("start");  // the value put in by the pattern, "" for as it starts
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("presses");
    QTest::addColumn<QString>("expected");
    QTest::newRow("velocity up to 127") << "Edit1"
                                        << "" << int(Qt::Key_Up) << 40 << "127";
    QTest::newRow("velocity down to 0") << "Edit8"
                                        << "" << int(Qt::Key_Down) << 120 << "0";
    QTest::newRow("velocity one step") << "Edit3"
                                       << "" << int(Qt::Key_Up) << 1 << "101";
    QTest::newRow("tempo up to 999") << "Edit9"
                                     << "997" << int(Qt::Key_Up) << 5 << "999";
    QTest::newRow("tempo down to 1") << "Edit9"
                                     << "3" << int(Qt::Key_Down) << 5 << "1";
  }

  void upDownsStopAtTheirEndsAndNeverWrap() {
    QFETCH(QString, edit);
    QFETCH(QString, start);
    QFETCH(int, key);
    QFETCH(int, presses);
    QFETCH(QString, expected);
    // A start value goes to the tempo whatever the edit is, so a row may give one for Edit9 only.
    if (!start.isEmpty()) Pattern().SetTempo(start.toStdString());
    auto* field = Form1().findChild<QLineEdit*>(edit);
    QVERIFY(field);
    field->setFocus();
    for (int i = 0; i < presses; ++i) QTest::keyClick(field, Qt::Key(key));
    QCOMPARE(field->text(), expected);
    // Edit9 is the tempo. For the others, mid(4) drops "Edit" and the number less one is the
    // track, so Edit8 reads track 7.
    const std::string value = edit == "Edit9" ? Pattern().Tempo() : Pattern().Track(edit.mid(4).toInt() - 1).Velocity;
    QCOMPARE(QString::fromStdString(value), expected);
  }

  void upDownArrowClicksStepAndStop() {
    TUpDown* upDown = Form1().UpDown[0];
    // Three pixels in from the top and from the bottom edge, each point falls within its own
    // arrow.
    const QPoint upper(upDown->width() / 2, 3);
    const QPoint lower(upDown->width() / 2, upDown->height() - 3);
    QTest::mouseClick(upDown, Qt::LeftButton, {}, lower);
    QCOMPARE(Pattern().Track(0).Velocity, std::string("99"));
    // The velocity is 99 by now, so 30 clicks would give 129 if it did not stop at 127.
    for (int i = 0; i < 30; ++i) QTest::mouseClick(upDown, Qt::LeftButton, {}, upper);
    QCOMPARE(Form1().Edit[0]->text(), QString("127"));
  }

  void holdingAnArrowRepeatsUntilReleased() {
    TUpDown* upDown = Form1().UpDown[1];
    const QPoint upper(upDown->width() / 2, 3);
    QTest::mousePress(upDown, Qt::LeftButton, {}, upper);
    // One step from 100 gives 101, so 103 can come only from repeats while the button is held. The
    // wait is long to allow for a slow machine and ends as soon as the value is reached.
    QTRY_VERIFY_WITH_TIMEOUT(Form1().Edit[1]->text().toInt() >= 103, 5000);
    QTest::mouseRelease(upDown, Qt::LeftButton, {}, upper);
    const QString released = Form1().Edit[1]->text();
    // Time for a repeat timer still running after the release to fire and change the text.
    QTest::qWait(200);
    QCOMPARE(Form1().Edit[1]->text(), released);
  }

  void typedNumbersCountWithinTheirRangeOnly() {
    struct TCase {
      QLineEdit* Edit;
      TUpDown* UpDown;
      // A function and not a value, since the pattern is read again after each entry.
      std::function<std::string()> Stored;
      QStringList Refused;
      const char* Range;
    };
    const TCase cases[] = {
        {Form1().Edit[0],
         Form1().UpDown[0],
         [this] { return Pattern().Track(0).Velocity; },
         {"200", "x7", "-1"},
         "0..127"},
        {Form1().Edit9, Form1().UpDown9, [this] { return Pattern().Tempo(); }, {"1000", "0", "9x"}, "1..999"}};
    // Taken before any typing, because a digit key that an edit does not take can sound a track
    // and would add to Sent.
    const std::size_t sent = Rig->Output.Sent.size();
    for (const TCase& c : cases) {
      const std::string before = c.Stored();
      c.Edit->setFocus();
      // Out of range or no number: refused where it stands, marked, the range shown.
      for (const QString& bad : c.Refused) {
        // Selected first, so the keys replace the text instead of adding to it.
        c.Edit->selectAll();
        QTest::keyClicks(c.Edit, bad);
        QTest::keyClick(c.Edit, Qt::Key_Return);
        QCOMPARE(c.Edit->text(), bad);
        QVERIFY(c.UpDown->Refused());
        QCOMPARE(c.Edit->toolTip(), QString(c.Range));
        // The edit and the pattern differ at this point: the edit of track 1 reads 200 while the
        // stored velocity is still 100.
        QCOMPARE(c.Stored(), before);
      }
      // Escape puts back what is stored.
      QTest::keyClick(c.Edit, Qt::Key_Escape);
      QVERIFY(!c.UpDown->Refused());
      QCOMPARE(c.Edit->text(), QString::fromStdString(before));
      // A number typed counts at Enter, and at leaving the edit.
      c.Edit->selectAll();
      QTest::keyClicks(c.Edit, "55");
      // Typing alone stores nothing. The number counts at Return, or below when Volume takes the
      // focus.
      QCOMPARE(c.Stored(), before);
      QTest::keyClick(c.Edit, Qt::Key_Return);
      QCOMPARE(c.Stored(), std::string("55"));
      c.Edit->selectAll();
      QTest::keyClicks(c.Edit, "66");
      Form1().Volume->setFocus();
      QCOMPARE(c.Stored(), std::string("66"));
      QCOMPARE(c.Edit->text(), QString("66"));
    }
    // The digits typed went into the edits, not to auditions.
    QCOMPARE(Rig->Output.Sent.size(), sent);
  }

  void volumeBarAndItsCaption() {
    Form1().Volume->setFocus();
    for (int i = 0; i < 5; ++i) QTest::keyClick(Form1().Volume, Qt::Key_Left);
    QCOMPARE(Pattern().Volume(), 95);
    QTest::keyClick(Form1().Volume, Qt::Key_PageDown);
    // A page is two values: 95 less 2.
    QCOMPARE(Pattern().Volume(), 93);
    QCOMPARE(Form1().VolumeValue->text(), QString("93"));
    QTest::mouseClick(Form1().Label5, Qt::LeftButton);
    // The click on the caption sets the volume back to 100, and the bar and its number both
    // follow.
    QCOMPARE(Pattern().Volume(), 100);
    QCOMPARE(Form1().Volume->value(), 100);
    QCOMPARE(Form1().VolumeValue->text(), QString("100"));  // its number follows the caption's reset too
    // A tick for every value, below the bar, in order.
    QVERIFY(Form1().Volume->TickTop() + TTrackBar::TickLength <= Form1().Volume->height());
    QVERIFY(Form1().Volume->TickX(0) < Form1().Volume->TickX(64));
    QVERIFY(Form1().Volume->TickX(64) < Form1().Volume->TickX(127));
  }

  void kitChoice() {
    ChooseWithKeyboard(Form1().DrumSet, 3);
    // The kit is stored as its row in the list, 3, and not as the number 17 that its text begins
    // with.
    QCOMPARE(Pattern().DrumKit(), 3);
    QCOMPARE(Form1().DrumSet->currentText(), QString("17  Rock"));
  }

  void clearResetsTheRowsAndKeepsVolumeAndParameters() {
    ChooseWithKeyboard(Form1().ComboBox[0], 5);
    // Copied after the instrument is chosen, so these are that instrument's defaults. Clearing
    // takes the instrument away and must leave them as they are.
    const TDrumParams params = Pattern().Track(0).Params;
    QTest::mouseClick(Form1().SpeedButton[0][0], Qt::LeftButton);
    QTest::mouseClick(Form1().Mute[0], Qt::LeftButton);
    Form1().Edit[0]->setFocus();
    QTest::keyClick(Form1().Edit[0], Qt::Key_Down);
    Form1().Edit9->setFocus();
    QTest::keyClick(Form1().Edit9, Qt::Key_Up);
    ChooseWithKeyboard(Form1().DrumSet, 2);
    Form1().Volume->setFocus();
    QTest::keyClick(Form1().Volume, Qt::Key_Left);

    // File menu, Clear all, from the keyboard; the changes are not wanted.
    const auto asked = WhenModal([](QWidget* box) {
      // This handler has to be in place before the menu item is chosen: the box comes up inside
      // that action, and Discard is the answer that lets the clearing go ahead.
      QCOMPARE(box->objectName(), QString("UnsavedChanges"));
      qobject_cast<QMessageBox*>(box)->button(QMessageBox::Discard)->click();
    });
    QTest::keyClick(&Form1(), Qt::Key_F, Qt::AltModifier);
    // The menu opens and closes as a popup of its own, so the next key waits until it shows and
    // the checks wait until it is gone.
    QTRY_VERIFY(Form1().N1->isVisible());
    QTest::keyClick(Form1().N1, Qt::Key_C);
    QTRY_VERIFY(!Form1().N1->isVisible());
    QTRY_VERIFY(*asked);

    QCOMPARE(Form1().ComboBox[0]->currentIndex(), -1);
    QCOMPARE(Form1().Edit[0]->text(), QString("100"));
    QVERIFY(!Form1().Mute[0]->Down());
    QVERIFY(!Form1().SpeedButton[0][0]->Down());
    QCOMPARE(Form1().Edit9->text(), QString("120"));
    QCOMPARE(Form1().DrumSet->currentText(), QString("01  Standard"));
    // One Left took the volume from 100 to 99, and clearing must not put it back to 100.
    QCOMPARE(Form1().Volume->value(), 99);
    QCOMPARE(Pattern().Volume(), 99);
    QCOMPARE(Texts(Pattern().Track(0).Params), Texts(params));
  }

  void eachNrpnButtonEditsItsOwnTrack() {
    // The values tell both track and parameter: the units digit is the track and the tens digit
    // the row, so 47 can only be track 7, fifth parameter. A dialog showing or storing the wrong
    // track is seen at once.
    for (int t = 0; t < TrackCount; ++t) Pattern().SetTrackParams(t, {t, t + 10, t + 20, t + 30, t + 40, t + 50});
    InDialog(1, [](TForm2& dialog) {
      QCOMPARE(dialog.EditTrack, 1);
      QCOMPARE(Texts(dialog.Edit), QStringList({"1", "11", "21", "31", "41", "51"}));
      QTest::mouseClick(dialog.Button1, Qt::LeftButton);
    });
    InDialog(7, [](TForm2& dialog) {
      QCOMPARE(Texts(dialog.Edit), QStringList({"7", "17", "27", "37", "47", "57"}));
      dialog.Edit[5]->setFocus();
      QTest::keyClick(dialog.Edit[5], Qt::Key_Up);
      QTest::mouseClick(dialog.Button1, Qt::LeftButton);
    });
    // The last value went from 57 to 58 with one Up; the other five come back as they were. Track
    // 6 next to it must keep its own.
    QCOMPARE(Texts(Pattern().Track(7).Params), QStringList({"7", "17", "27", "37", "47", "58"}));
    QCOMPARE(Texts(Pattern().Track(1).Params), QStringList({"1", "11", "21", "31", "41", "51"}));
    QCOMPARE(Texts(Pattern().Track(6).Params), QStringList({"6", "16", "26", "36", "46", "56"}));
  }

  void dialogClosedWithoutOkStoresNothing_data() {
    QTest::addColumn<QString>("how");
    QTest::newRow("Chancel") << "Chancel";
    QTest::newRow("close box") << "close box";
  }

  void dialogClosedWithoutOkStoresNothing() {
    QFETCH(QString, how);
    Pattern().SetTrackParams(2, {64, 127, 64, 0, 0, 0});
    // The row's text is captured by value, so the answer carries its own copy into the dialog.
    InDialog(2, [how](TForm2& dialog) {
      dialog.Edit[0]->setFocus();
      // 64 and 70 presses would give 134, so the edit stops at 127. It is a change worth losing,
      // and the pattern must not receive it.
      for (int i = 0; i < 70; ++i) QTest::keyClick(dialog.Edit[0], Qt::Key_Up);
      QCOMPARE(dialog.Edit[0]->text(), QString("127"));
      dialog.Edit[3]->setFocus();
      QTest::keyClick(dialog.Edit[3], Qt::Key_Down);
      QCOMPARE(dialog.Edit[3]->text(), QString("0"));  // stops at 0
      // Enter and Escape press neither button.
      QTest::keyClick(dialog.Edit[3], Qt::Key_Return);
      QTest::keyClick(dialog.Edit[3], Qt::Key_Escape);
      QVERIFY(dialog.isVisible());
      if (how == "Chancel")
        QTest::mouseClick(dialog.Button2, Qt::LeftButton);
      else
        dialog.close();
    });
    QCOMPARE(Texts(Pattern().Track(2).Params), QStringList({"64", "127", "64", "0", "0", "0"}));
    // The next showing shows the stored values again; OK without a change stores them as they are.
    InDialog(5, [](TForm2& dialog) { QTest::mouseClick(dialog.Button2, Qt::LeftButton); });
    // Track 5 was shown in between, so the edits have held another track's values and the dialog
    // must read track 2 from the pattern again.
    InDialog(2, [](TForm2& dialog) {
      QCOMPARE(Texts(dialog.Edit), QStringList({"64", "127", "64", "0", "0", "0"}));
      QTest::mouseClick(dialog.Button1, Qt::LeftButton);
    });
    QCOMPARE(Texts(Pattern().Track(2).Params), QStringList({"64", "127", "64", "0", "0", "0"}));
  }

  void okWritesBackAValueOutsideTheRangeUnchanged() {
    Pattern().SetTrackParam(4, Panpot, 300);  // as only a pattern file can bring it
    InDialog(4, [](TForm2& dialog) {
      // Panpot serves as the index of both the parameter and its edit. Showing 300 does not limit
      // it to the range the arrows keep to, so pressing OK without an edit gives the same 300
      // back.
      QCOMPARE(dialog.Edit[Panpot]->text(), QString("300"));
      QTest::mouseClick(dialog.Button1, Qt::LeftButton);
    });
    QCOMPARE(Pattern().GetTrackParam(4, Panpot), 300);
  }

  void messageBoxesCarryTheTitleAndTheirTexts() {
    // Made before the first box, so that each box is recorded in Seen in the order it came.
    TBoxRecorder recorder;
    TQtMessageBoxes& Boxes = Rig->Boxes;
    Boxes.ShowMessage("ファイルを開けません");
    Boxes.ShowError("'abc' は整数ではありません");
    Boxes.ShowError("Write error.");
    // Checked before Seen is indexed, since a missing box would make the reads below go past its
    // end.
    QCOMPARE(recorder.Seen.size(), 3);
    QCOMPARE(recorder.Seen[0].Title, QString("Pulsimo"));
    QCOMPARE(recorder.Seen[0].Text, QString("ファイルを開けません"));
    QCOMPARE(recorder.Seen[0].Icon, QMessageBox::Warning);
    QCOMPARE(recorder.Seen[0].Buttons, QStringList({"OK"}));
    QCOMPARE(recorder.Seen[1].Title, QString("Pulsimo"));
    // ShowError ends the text with a full stop when it has none; "Write error." already has one
    // and does not get a second.
    QCOMPARE(recorder.Seen[1].Text, QString("'abc' は整数ではありません."));
    QCOMPARE(recorder.Seen[1].Icon, QMessageBox::Critical);
    QCOMPARE(recorder.Seen[1].Buttons, QStringList({"OK"}));
    QCOMPARE(recorder.Seen[2].Text, QString("Write error."));
  }
};

// The exit code is the result of qExec, which is 0 when no test failed.
int main(int argc, char** argv) { return RunWindowTest<TWindowTest>(argc, argv); }

#include "window_test.moc"
