// SPDX-License-Identifier: GPL-3.0-or-later
// Every text both windows show, in the language of the test's locale
// (PULSIMO_TEST_LANGUAGE): the program's Japanese, or English throughout.

#include <QAbstractButton>
#include <QComboBox>
#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QTest>

#include "rig.h"
#include "tests/ui/modal.h"
#include "ui/startup/application.h"

using namespace pulsimo;
using namespace pulsimo::test;

namespace {

// The same checks run for either language, and this switch picks the expected side of each. Texts
// gathers the readable strings of a window and its menus, and NotAscii picks out those that do not
// belong in an English one. The tests apply the two to the main windows and to the file dialog,
// and read the start-up message from a box recorder. The environment variable has to agree with
// the locale the program runs in, since it changes only what is expected.
bool Japanese() { return qEnvironmentVariable("PULSIMO_TEST_LANGUAGE") == "ja"; }

// What a user can read in a window and its menus.
QStringList Texts(QWidget& window) {
  QStringList texts = {window.windowTitle()};
  for (QWidget* w : window.findChildren<QWidget*>()) {
    if (auto* label = qobject_cast<QLabel*>(w)) texts << label->text();
    if (auto* button = qobject_cast<QAbstractButton*>(w)) texts << button->text();
    if (auto* frame = qobject_cast<QGroupBox*>(w)) texts << frame->title();
    if (auto* edit = qobject_cast<QLineEdit*>(w)) texts << edit->text();
    // Every entry counts, not just the current one, since the spellings checked below are mostly
    // list items.
    if (auto* list = qobject_cast<QComboBox*>(w))
      for (int i = 0; i < list->count(); ++i) texts << list->itemText(i);
  }
  // Menu entries are actions, not widgets, so the loop above does not reach their texts.
  for (QMenu* menu : window.findChildren<QMenu*>()) {
    texts << menu->title();
    for (QAction* action : menu->actions()) texts << action->text();
  }
  // Separators and blank fields give empty strings, which would only inflate the count of texts.
  texts.removeAll(QString());
  return texts;
}

QStringList NotAscii(const QStringList& texts) {
  QStringList found;
  for (const QString& text : texts)
    for (QChar c : text)
      if (c.unicode() > 127) {
        // One such character is enough; leaving the inner loop lists each text once.
        found << text;
        break;
      }
  return found;
}

}  // namespace

class TLanguageTest : public QObject {
  Q_OBJECT

 private slots:
  void bothWindowsSpeakOneLanguage() {
    TRig rig;
    rig.Form1().show();
    QVERIFY(QTest::qWaitForWindowExposed(&rig.Form1()));
    rig.Form1().MIDIDevChange();  // the status panel's texts
    const QStringList texts = Texts(rig.Form1()) + Texts(rig.Form2());
    // An almost empty list would pass the checks that a spelling is absent, so the size is checked
    // first.
    QVERIFY(texts.size() > 100);
    // The program's own spellings in Japanese; English spelt right.
    const QStringList japanese = {"Chancel",          "Drum Instrument Pitch Course",
                                  "39 Hand clap",     "40 Electoric Snare",
                                  "45 Loe Tom",       "47 Loe Mid Tom",
                                  "52 Chinees Cymbal"};
    const QStringList english = {"Cancel",           "Drum Instrument Pitch Coarse",
                                 "39 Hand Clap",     "40 Electric Snare",
                                 "45 Low Tom",       "47 Low-Mid Tom",
                                 "52 Chinese Cymbal"};
    // The two lists are paired by index. At 2, Japanese needs "39 Hand clap" and must not show "39
    // Hand Clap"; contains compares whole strings and minds the case.
    for (int i = 0; i < japanese.size(); ++i) {
      QVERIFY2(texts.contains(Japanese() ? japanese[i] : english[i]), qPrintable(english[i]));
      QVERIFY2(!texts.contains(Japanese() ? english[i] : japanese[i]), qPrintable(japanese[i]));
    }
    if (Japanese()) {
      QCOMPARE(rig.Form1().N1->title(), QString("ファイル(&F)"));
      QCOMPARE(rig.Form1().StatusPanel->text(), QString("音源切り替え完了"));
    } else {
      QCOMPARE(NotAscii(texts), QStringList());
      QCOMPARE(rig.Form1().N1->title(), QString("&File"));
    }
  }

  void theFileDialogSpeaksTheWindowsLanguage() {
    TRig rig;
    QFileDialog* dialog = rig.Form1().OpenDialog1;
    dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(dialog));
    // This label belongs to Qt's own dialog, so its language shows whether Qt's translation was
    // loaded; the filter's text is the program's.
    auto* lookIn = dialog->findChild<QLabel*>("lookInLabel");
    QVERIFY(lookIn);
    const QStringList texts = Texts(*dialog);
    dialog->hide();
    if (Japanese()) {
      // The exact wording is left to Qt's translation; that it is not plain ASCII is enough.
      QVERIFY2(!NotAscii({lookIn->text()}).isEmpty(), qPrintable(lookIn->text()));
      QVERIFY(texts.contains("データファイル (*.dat)"));
    } else {
      QCOMPARE(NotAscii(texts), QStringList());
      QCOMPARE(lookIn->text(), QString("Look in:"));
    }
  }

  void theMessagesToo() {
    TBoxRecorder recorder;
    // No devices at all. The message comes while the rig is being built, so the recorder has to
    // exist already.
    TRig rig(std::vector<std::string>{});
    QCOMPARE(recorder.Seen.size(), 1);  // the second once the window is up
    QCOMPARE(recorder.Seen[0].Text, Japanese()
                                        ? QString("ＭＩＤＩ音源がないのでこのソフトは利用できません")
                                        : QString("There is no MIDI sound source, so this program cannot be used"));
    QCOMPARE(recorder.Seen[0].Buttons, QStringList({"OK"}));
  }
};

int main(int argc, char** argv) { return RunWindowTest<TLanguageTest>(argc, argv); }

#include "language_test.moc"
