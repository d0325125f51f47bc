// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/main_window/key_routing.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLineEdit>
#include <QMouseEvent>

#include "ui/widgets/handler_guard.h"
#include "ui/widgets/instrument_names.h"

namespace pulsimo {

namespace {
struct TTexts {
  Q_DECLARE_TR_FUNCTIONS(pulsimo::TForm1)
};

// An edit where 1 to 8 are typed rather than heard.
bool TakesTypedDigits(const QWidget* widget) { return qobject_cast<const QLineEdit*>(widget) != nullptr; }
}  // namespace

TKeyRouting::TKeyRouting(TForm1Controls& window, TSession& session) : Window_(window), Session_(session) {
  qApp->installEventFilter(this);
  for (QAction* choose : Window_.ChooseByKey)
    if (choose)
      connect(choose, &QAction::toggled, this, [this] {
        if (!Closed_) TellWhetherKeysChoose();
      });
}

TKeyRouting::~TKeyRouting() { qApp->removeEventFilter(this); }

bool TKeyRouting::IsWindowShortcut(const QKeySequence& key) const {
  for (const QAction* action : Window_.Window->findChildren<QAction*>())
    if (action->isEnabled() && action->shortcuts().contains(key)) return true;
  return false;
}

void TKeyRouting::Audition(int track) {
  if (Session_.Pattern().Track(track).Instrument < 0)
    Window_.Tell(TTexts::tr("Track %1 has no instrument").arg(track + 1));
  else
    Session_.Hear(track);
}

void TKeyRouting::KeyReceived(const TKeyEvent& key) {
  if (Closed_) return;
  // A key chooses an instrument only where the user asked for it (an open
  // list, Choose by key), and not past a modal dialog; else it is heard only.
  const std::optional<int> choosing = QApplication::activeModalWidget() ? std::nullopt : Window_.ChoosingTrack();
  const TKeyPlayed played = Session_.Key(key, key.On ? choosing : std::nullopt);
  if (!key.On) return;
  if (played.NotInList) {
    Window_.Tell(TTexts::tr("Note %1 is not in the instrument list").arg(key.Note));
    return;
  }
  if (played.Chosen) {
    // The list that was open shows what it chose, and closes.
    QComboBox& list = *Window_.ComboBox[*played.Chosen];
    if (list.view()->isVisible()) list.hidePopup();
  }
  QString text = played.Instrument ? TTexts::tr("Note %1").arg(InstrumentName(*played.Instrument))
                                   : TTexts::tr("Note %1").arg(key.Note);
  if (played.Track) text = TTexts::tr("%1, track %2").arg(text).arg(*played.Track + 1);
  Window_.Tell(text);
}

// Whether a key would choose now, for the keys sounded where they are received.
void TKeyRouting::TellWhetherKeysChoose() {
  Session_.KeysMayChoose(!QApplication::activeModalWidget() && Window_.ChoosingTrack().has_value());
}

bool TKeyRouting::eventFilter(QObject* watched, QEvent* event) {
  const QEvent::Type type = event->type();
  // A list's popup or a modal dialog shown or hidden.
  if ((type == QEvent::Show || type == QEvent::Hide) && watched->isWidgetType() && !Closed_) TellWhetherKeysChoose();
  if ((type != QEvent::KeyPress && type != QEvent::FocusIn && type != QEvent::MouseButtonPress &&
       type != QEvent::ShortcutOverride) ||
      Closed_)
    return false;
  auto* widget = qobject_cast<QWidget*>(watched);
  if (!widget || widget->window() != Window_.Window) return false;
  if (type == QEvent::ShortcutOverride) {
    // The window's shortcuts win over an edit's own (its text undo, say): not
    // offered to the edit, the key goes to the menu's item.
    const auto* key = static_cast<QKeyEvent*>(event);
    return IsWindowShortcut(QKeySequence(key->keyCombination()));
  }
  if (type == QEvent::FocusIn) {
    Window_.Grid->FocusedIn(widget);
    return false;
  }
  if (QApplication::activeModalWidget()) return false;
  IMessageBoxes& boxes = Session_.Boxes();
  if (type == QEvent::MouseButtonPress) {
    // A click on a row's free space, outside its controls, is heard.
    const std::optional<int> row = Window_.TrackOfRow(widget);
    if (row && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) RunHandler(boxes, [&] { Audition(*row); });
    return false;
  }
  auto* key = static_cast<QKeyEvent*>(event);
  // The keypad's digits count, and Shift where a layout needs it for digits.
  const Qt::KeyboardModifiers modifiers = key->modifiers() & ~(Qt::KeypadModifier | Qt::ShiftModifier);
  // Space presses Play, or Stop while playing, wherever the focus is; no control takes it for itself.
  if (key->key() == Qt::Key_Space && key->modifiers() == Qt::NoModifier) {
    if (!key->isAutoRepeat()) (Session_.Playing() ? Window_.BitBtn1 : Window_.BitBtn2)->click();
    return true;
  }
  // 1 to 8 hear tracks 1 to 8 wherever the focus is, but in an edit that takes digits.
  if (key->key() >= Qt::Key_1 && key->key() < Qt::Key_1 + TrackCount && modifiers == Qt::NoModifier &&
      !TakesTypedDigits(widget)) {
    if (!key->isAutoRepeat()) RunHandler(boxes, [&] { Audition(key->key() - Qt::Key_1); });
    return true;
  }
  if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
    for (int t = 0; t < TrackCount; ++t)
      if (widget == Window_.ComboBox[t]) {
        if (!key->isAutoRepeat()) RunHandler(boxes, [&] { Audition(t); });
        return true;
      }
  return Window_.Grid->Key(widget, key);
}

}  // namespace pulsimo
