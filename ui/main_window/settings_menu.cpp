// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/main_window/settings_menu.h"

#include <QCoreApplication>
#include <optional>
#include <vector>

#include "ui/main_window/file_dialogs.h"
#include "ui/main_window/sound_font_loading.h"
#include "ui/widgets/handler_guard.h"

namespace pulsimo {

namespace {
// Keeps the menu's marks and the session's settings in step. The session's values are copied to
// the actions once at the start, and later clicks write the actions' state back to the session. A
// SoundFont takes a longer path: it is checked, loaded while the window waits, then handed to the
// session, and a failure or a cancel leaves before that last step.
struct TTexts {
  Q_DECLARE_TR_FUNCTIONS(pulsimo::TForm1)
};
}  // namespace

TSettingsMenu::TSettingsMenu(TForm1Controls& window, TSession& session) : Window_(window), Session_(session) {
  Window_.AuditionOnChoice->setChecked(Session_.AuditionOnChoice());
  Window_.StartWithBasicKit->setChecked(Session_.StartWithBasicKit());
  Window_.ChangedOnly->setChecked(Session_.ChangedOnly());
  Window_.MidiInput->setChecked(Session_.MidiInput());
  Window_.FollowTransport->setChecked(Session_.FollowTransport());
  Window_.FollowTransport->setEnabled(Session_.CanFollowTransport());
  ShowModule();
  ShowPlayingSoundFont();
}

void TSettingsMenu::ShowModule() {
  (Session_.Module() == TModuleProfile::Xg ? Window_.ModuleXg : Window_.ModuleGs)->setChecked(true);
}

void TSettingsMenu::ModuleClick() {
  // Only the XG item is asked: whenever it is not checked, the module is GS.
  Session_.SetModule(Window_.ModuleXg->isChecked() ? TModuleProfile::Xg : TModuleProfile::Gs);
  // Read back from the session, since the click has already moved the check even when the session
  // refuses the change.
  ShowModule();
}

void TSettingsMenu::SoundFontClick() {
  const QString file = QFileDialog::getOpenFileName(
      Window_.Window, TTexts::tr("SoundFont"), FromPath(Session_.SoundFontFolder()),
      TTexts::tr("SoundFont files (*.sf2 *.sf3);;All files (*)"), nullptr, QFileDialog::DontUseNativeDialog);
  // The name is empty when the dialog was cancelled.
  if (!file.isEmpty()) UseSoundFont(ToPath(file).string());
}

void TSettingsMenu::UseSoundFont(const std::string& file) {
  const TUserSoundFont font = Session_.CheckSoundFont(file);
  if (!font.Fonts) {
    Session_.Boxes().ShowMessage(font.Problem);
    return;
  }
  TSoundFontLoad load(*font.Fonts);
  if (!WaitForSoundFont(Window_.Window, load)) return;  // cancelled
  // Reached only with a finished load, which is passed on together with the fonts it was made
  // from.
  Session_.UseSoundFont(file, *font.Fonts, load);
  ShowPlayingSoundFont();
}

void TSettingsMenu::ShowPlayingSoundFont() {
  const std::optional<TSoundFontPaths> fonts = Session_.SoundFonts();
  Window_.PlayingSoundFont->setVisible(fonts.has_value());
  if (!fonts) return;
  // Both when a second one adds its kits to the first.
  QString names = FromPath(fonts->GeneralMidi.filename());
  // With a.sf2 and b.sf2 the item reads "Playing: a.sf2 + b.sf2".
  if (!fonts->Gs.empty()) names += " + " + FromPath(fonts->Gs.filename());
  Window_.PlayingSoundFont->setText(TTexts::tr("Playing: %1").arg(names));
}

void TSettingsMenu::ShowInputSources() {
  QMenu& menu = *Window_.InputMenu;
  // Deletes the items of the last opening along with their connections; without it each opening
  // would add the sources again.
  menu.clear();
  const std::string chosen = Session_.InputSource();
  for (const std::string& name : Session_.InputSources()) {
    QAction* item = menu.addAction(QString::fromStdString(name));
    item->setCheckable(true);
    item->setChecked(name == chosen);
    // The name is captured by copy because the click comes long after the loop's string is gone.
    QObject::connect(item, &QAction::triggered, &menu, [this, name] {
      RunHandler(Session_.Boxes(), [&] {
        if (!ConnectInput(name)) Window_.Tell(TTexts::tr("Cannot connect %1").arg(QString::fromStdString(name)));
      });
    });
  }
  if (menu.isEmpty()) menu.addAction(TTexts::tr("No MIDI sources"))->setEnabled(false);
}

}  // namespace pulsimo
