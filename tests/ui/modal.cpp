// SPDX-License-Identifier: GPL-3.0-or-later
#include "modal.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <memory>

namespace pulsimo::test {

// Returns at once and leaves the work to a timer, so it has to be called before the action that
// opens the window: a modal dialog runs its own event loop, and the ticks arrive there. The flag
// is shared between caller and timer, as either may outlive the other.
std::shared_ptr<bool> WhenModal(std::function<void(QWidget*)> answer, bool discardFirst) {
  auto found = std::make_shared<bool>(false);
  auto* timer = new QTimer(qApp);
  auto clock = std::make_shared<QElapsedTimer>();
  clock->start();
  QObject::connect(timer, &QTimer::timeout, timer, [timer, found, clock, discardFirst, answer = std::move(answer)] {
    QWidget* modal = QApplication::activeModalWidget();
    // The timer keeps running after this Discard, so a later tick meets the window that answer is
    // meant for. The five seconds are not started anew.
    if (discardFirst && modal && modal->isVisible() && modal->objectName() == "UnsavedChanges") {
      if (auto* box = qobject_cast<QMessageBox*>(modal)) box->button(QMessageBox::Discard)->click();
      return;
    }
    if (modal && modal->isVisible()) {
      *found = true;
      timer->deleteLater();
      // Stopped before answer runs: answer may spin the event loop itself, and a live timer would
      // then run it again on the same window.
      timer->stop();
      answer(modal);
    } else if (clock->elapsed() > 5000) {
      timer->deleteLater();
      timer->stop();
    }
  });
  timer->start(10);
  return found;
}

TBoxRecorder::TBoxRecorder() : Poller_(new QTimer(qApp)) {
  auto* timer = static_cast<QTimer*>(Poller_);
  QObject::connect(timer, &QTimer::timeout, timer, [this] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box || !box->isVisible()) return;
    TBoxSeen seen{box->objectName(), box->windowTitle(), box->text(), box->icon(), {}};
    for (QAbstractButton* b : box->buttons()) seen.Buttons << b->text();
    // Recorded before the click, which can close the box.
    Seen << seen;
    // The question about unsaved changes lets them go, so a test's edits never hold its close.
    if (QAbstractButton* discard = box->button(QMessageBox::Discard))
      discard->click();
    else
      box->buttons().first()->click();
  });
  timer->start(10);
}

// The timer's lambda holds this, so the timer must go with the recorder, though qApp is its
// parent.
TBoxRecorder::~TBoxRecorder() { delete Poller_; }

// Answers an export: its file dialog with a name, then the number of bars.
std::shared_ptr<bool> AnswerExport(const std::filesystem::path& file, int bars, bool loop, bool drumSetup,
                                   const QString& gain) {
  auto done = std::make_shared<bool>(false);
  WhenModal([file, bars, loop, drumSetup, gain, done](QWidget* modal) {
    auto* edit = modal->findChild<QLineEdit*>("fileNameEdit");
    QVERIFY(edit);
    edit->setText(QString::fromStdString(file.string()));
    // Set up before Return is pressed, since the bars dialog may open inside that key press. done
    // turns true in this inner answer, so it stays false when the second dialog or its fields are
    // not found.
    WhenModal([bars, loop, drumSetup, gain, done](QWidget* next) {
      auto* count = next->findChild<QLineEdit*>("Bars");
      QVERIFY(count);
      count->setText(QString::number(bars));
      // An empty gain leaves the dialog's own value as it stands.
      if (!gain.isEmpty()) next->findChild<QLineEdit*>("Gain")->setText(gain);
      if (auto* box = next->findChild<QCheckBox*>("Loop")) box->setChecked(loop);
      if (auto* box = next->findChild<QCheckBox*>("DrumSetup")) box->setChecked(drumSetup);
      auto* buttons = next->findChild<QDialogButtonBox*>();
      QVERIFY(buttons);
      *done = true;
      buttons->button(QDialogButtonBox::Ok)->click();
    });
    QTest::keyClick(edit, Qt::Key_Return);
  });
  return done;
}

}  // namespace pulsimo::test
