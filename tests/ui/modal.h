// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QMessageBox>
#include <QString>
#include <QWidget>
#include <filesystem>
#include <functional>
#include <memory>

namespace pulsimo::test {

// Answers the next modal window from the event loop: polls for
// QApplication::activeModalWidget() and runs answer on it once. Returns a flag
// that tells whether one was found (false when none came within five seconds).
// With discardFirst, a question about unsaved changes that comes before is
// answered with Discard, as a user who does not want them would.
std::shared_ptr<bool> WhenModal(std::function<void(QWidget*)> answer, bool discardFirst = false);

// Answers an export: its file dialog with a name, then the number of bars
// and its boxes (Loop and, when given, the gain for a WAV; Drum setup for a MIDI file).
std::shared_ptr<bool> AnswerExport(const std::filesystem::path& file, int bars, bool loop = false,
                                   bool drumSetup = false, const QString& gain = {});

// What a message box showed.
struct TBoxSeen {
  QString ObjectName;
  QString Title;
  QString Text;
  QMessageBox::Icon Icon = QMessageBox::NoIcon;
  QStringList Buttons;
};

// Answers every message box that comes with its first button, recording it;
// the question about unsaved changes with Discard.
class TBoxRecorder {
 public:
  TBoxRecorder();
  ~TBoxRecorder();
  QList<TBoxSeen> Seen;

 private:
  QObject* Poller_;
};

}  // namespace pulsimo::test
