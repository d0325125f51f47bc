// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/main_window/file_actions.h"

#include <QCoreApplication>
#include <string>
#include <vector>

#include "ui/main_window/file_dialogs.h"
#include "ui/main_window/questions.h"
#include "ui/widgets/handler_guard.h"

namespace pulsimo {

namespace {
// Connects the File and Edit menus to the session's document and its history. Commands that
// replace the pattern first pass through MaySetPatternAside, which may save it or call the command
// off. The document then does the work, and the recent files menu is rebuilt after an open or a
// save. Title, modified mark and the undo and redo items follow the history's Changed callback,
// which this object holds from its construction to its destruction.
struct TTexts {
  Q_DECLARE_TR_FUNCTIONS(pulsimo::TForm1)
};
}  // namespace

TFileActions::TFileActions(TForm1Controls& window, TSession& session)
    : Window_(window), Session_(session), Document_(session.Document()) {
  Session_.History().Changed = [this] { ShowHistory(); };
  // Changed only reports later changes, so the first state is shown by hand.
  ShowHistory();
  ShowRecentFiles();
  ShowExamples();
}

// The callback captured this; left in place, it would call into a destroyed object at the next
// change.
TFileActions::~TFileActions() { Session_.History().Changed = nullptr; }

void TFileActions::ShowHistory() {
  Window_.Undo->setEnabled(Session_.History().CanUndo());
  Window_.Redo->setEnabled(Session_.History().CanRedo());
  // The file's name and Qt's mark of unsaved changes; "Pulsimo" alone for a new pattern.
  const auto& file = Document_.File();
  const QString name = file ? FromPath(file->filename()) : QString();
  // "[*]" is Qt's placeholder: setWindowModified below shows the mark there or hides it, and needs
  // it in the title.
  Window_.Window->setWindowTitle(name.isEmpty() ? QStringLiteral("Pulsimo[*]")
                                                : name + QStringLiteral("[*] - Pulsimo"));
  Window_.Window->setWindowModified(Document_.Modified());
}

bool TFileActions::MaySetPatternAside() {
  if (!Document_.Modified()) return true;
  const auto& file = Document_.File();
  const QString name = file ? FromPath(file->filename()) : TTexts::tr("Untitled");
  switch (AskAboutUnsavedChanges(Window_.Window, name)) {
    // Save goes through the file dialog even when the pattern has a file. Cancelling that dialog
    // returns false, so the pattern stays and the command is dropped.
    case TUnsavedAnswer::Save: return SaveToChosenFile();
    case TUnsavedAnswer::Discard: return true;
    case TUnsavedAnswer::Cancel: return false;
  }
  return false;
}

void TFileActions::NewClick() {
  if (MaySetPatternAside()) Document_.New();
}

void TFileActions::OpenClick() {
  if (!MaySetPatternAside()) return;
  StartIn(*Window_.OpenDialog1, Document_);
  const std::filesystem::path file = ChosenFile(*Window_.OpenDialog1, Document_);
  if (!file.empty()) OpenFile(file);
}

// Does not ask about unsaved changes itself; a caller whose file may replace the pattern must call
// MaySetPatternAside first.
void TFileActions::OpenFile(const std::filesystem::path& file) {
  // A .syx sets the values of the pattern's tracks, in the pattern.
  if (TDocument::IsDrumSetupFile(file)) {
    if (const std::optional<std::string> read = Document_.OpenDrumSetup(file))
      Window_.Tell(QString::fromStdString(*read));
    return;
  }
  if (Document_.Open(file)) ShowRecentFiles();
}

void TFileActions::ImportDrumPartClick() {
  if (!MaySetPatternAside()) return;
  QFileDialog& dialog = *Window_.ImportDialog;
  StartIn(dialog, Document_);
  const std::filesystem::path file = ChosenFile(dialog, Document_);
  if (!file.empty()) ImportDrumPart(file);
}

void TFileActions::ImportDrumPart(const std::filesystem::path& file) {
  if (const std::optional<std::string> taken = Document_.ImportDrumPart(file))
    Window_.Tell(QString::fromStdString(*taken));
}

void TFileActions::OpenRecent(const std::filesystem::path& file) {
  // Checked before the question about unsaved changes, so that nobody is asked to give up a
  // pattern for a file that is gone.
  if (Document_.ForgetIfGone(file)) {
    ShowRecentFiles();
    return;
  }
  if (MaySetPatternAside()) OpenFile(file);
}

void TFileActions::OpenExample(const std::filesystem::path& file) {
  if (MaySetPatternAside()) Document_.OpenExample(file);
}

// Appends without clearing the menu, so it may run only once; a second call would list the
// examples twice.
void TFileActions::ShowExamples() {
  QMenu& menu = *Window_.ExampleMenu;
  int i = 0;
  for (const std::filesystem::path& file : Document_.Examples()) {
    // A single "&" would mark a shortcut letter: "R&B" is passed as "R&&B" and shown as "R&B".
    QAction* item = menu.addAction(FromPath(file.stem()).replace('&', "&&"));
    item->setObjectName(QString("Example%1").arg(++i));
    // The path is captured by value, since the loop's reference is gone by the time the item is
    // clicked.
    QObject::connect(item, &QAction::triggered, &menu,
                     [this, file] { RunHandler(Session_.Boxes(), [&] { OpenExample(file); }); });
  }
  menu.setEnabled(i > 0);
}

void TFileActions::Dropped(const std::filesystem::path& file) {
  // A drum setup file changes values within the current pattern instead of replacing it, so the
  // question is skipped.
  if (TDocument::IsDrumSetupFile(file) || MaySetPatternAside()) OpenFile(file);
}

void TFileActions::SaveClick() {
  if (const auto& file = Document_.File())
    SaveTo(*file);
  else
    SaveToChosenFile();
}

void TFileActions::SaveAsClick() { SaveToChosenFile(); }

bool TFileActions::SaveToChosenFile() {
  QFileDialog& dialog = *Window_.SaveDialog1;
  StartIn(dialog, Document_);
  const auto& current = Document_.File();
  // An empty name for a new pattern replaces any selection left from an earlier use of the dialog.
  dialog.selectFile(current ? FromPath(current->filename()) : QString());
  const std::filesystem::path file = ChosenFile(dialog, Document_);
  if (file.empty()) return false;
  SaveTo(file);
  return true;
}

void TFileActions::SaveTo(const std::filesystem::path& file) {
  Document_.SaveTo(file);
  ShowRecentFiles();
}

void TFileActions::ClearClick() {
  if (MaySetPatternAside()) Document_.Clear();
}

void TFileActions::ShowRecentFiles() {
  QMenu& menu = *Window_.RecentMenu;
  menu.clear();
  const std::vector<std::string> files = Document_.RecentFiles();
  // The digit after "&" is the item's key: the first file gets "&1". The number is filled in
  // before the path, so a "%1" within a file name is left alone.
  for (std::size_t i = 0; i < files.size(); ++i) {
    const std::filesystem::path file = files[i];
    // An "&" of the name is the name's, not a shortcut.
    QAction* item = menu.addAction(QString("&%1 %2").arg(i + 1).arg(FromPath(file).replace('&', "&&")));
    item->setObjectName(QString("Recent%1").arg(i + 1));
    QObject::connect(item, &QAction::triggered, &menu,
                     [this, file] { RunHandler(Session_.Boxes(), [&] { OpenRecent(file); }); });
  }
  menu.setEnabled(!files.empty());
}

}  // namespace pulsimo
