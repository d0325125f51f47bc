// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/main_window/questions.h"

#include <QCoreApplication>
#include <QMessageBox>

#include "ui/widgets/message_boxes_qt.h"

namespace pulsimo {

namespace {
// Asks in a modal box what to do about unsaved changes and turns the button pressed into a
// TUnsavedAnswer; acting on the answer, saving included, is left to the caller.
struct TTexts {
  Q_DECLARE_TR_FUNCTIONS(pulsimo::TQuestions)
};
}  // namespace

TUnsavedAnswer AskAboutUnsavedChanges(QWidget* parent, const QString& patternName) {
  QMessageBox box(parent);
  box.setObjectName("UnsavedChanges");
  box.setWindowTitle(ApplicationTitle);
  box.setIcon(QMessageBox::Warning);
  box.setText(TTexts::tr("The pattern \"%1\" has changes that are not saved.").arg(patternName));
  box.setInformativeText(TTexts::tr("Save them first?"));
  box.setStandardButtons(QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel);
  box.setDefaultButton(QMessageBox::Save);
  // Escape and closing the box count as this button, so both end in the default branch below, the
  // answer that gives up nothing.
  box.setEscapeButton(QMessageBox::Cancel);
  switch (box.exec()) {
    case QMessageBox::Save: return TUnsavedAnswer::Save;
    case QMessageBox::Discard: return TUnsavedAnswer::Discard;
    default: return TUnsavedAnswer::Cancel;
  }
}

}  // namespace pulsimo
