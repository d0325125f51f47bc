// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/nrpn_dialog/form2.h"

#include <QKeyEvent>
#include <algorithm>
#include <optional>
#include <span>
#include <stdexcept>

#include "core/whole_number.h"
#include "ui/nrpn_dialog/param_meaning.h"
#include "ui/widgets/handler_guard.h"
#include "ui/widgets/instrument_names.h"
#include "ui/widgets/look.h"
#include "ui/widgets/palettes.h"
#include "ui/widgets/scaled_layout.h"

namespace pulsimo {

namespace {

// Builds and runs the modal dialog that edits one track's drum parameters. The constructor makes
// the widgets of all eleven rows once; FillEdits loads them from the pattern and has Arrange place
// them whenever the module's kind changes. A step of an up-down goes through its edit to
// TryValues, which hands the numbers to the session without storing them. OK writes them through
// the history as one edit, and done ends the trying. The widget arrays are indexed by parameter,
// while the order on screen comes from GsOrder or XgOrder.
struct TRow {
  const char* Caption;
  int CaptionX;
};

// Indexed by parameter, not by place on screen. The macro only marks the texts for translation; tr
// looks them up when the labels are made or changed.
constexpr std::array<TRow, TForm2::RowCount> Rows = {{
    {QT_TRANSLATE_NOOP("pulsimo::TForm2", "Drum Instrument Pitch Coarse"), 24},
    {QT_TRANSLATE_NOOP("pulsimo::TForm2", "Drum Instrument TVA Level"), 24},
    {QT_TRANSLATE_NOOP("pulsimo::TForm2", "Drum Instrument Panpot"), 24},
    {QT_TRANSLATE_NOOP("pulsimo::TForm2", "Drum Instrument Reverb Send Level"), 24},
    {QT_TRANSLATE_NOOP("pulsimo::TForm2", "Drum Instrument Chorus Send Level"), 25},
    {QT_TRANSLATE_NOOP("pulsimo::TForm2", "Drum Instrument Delay Send Level"), 24},
    {QT_TRANSLATE_NOOP("pulsimo::TForm2", "Drum Instrument Filter Cutoff"), 24},
    {QT_TRANSLATE_NOOP("pulsimo::TForm2", "Drum Instrument Filter Resonance"), 24},
    {QT_TRANSLATE_NOOP("pulsimo::TForm2", "Drum Instrument EG Attack Rate"), 24},
    {QT_TRANSLATE_NOOP("pulsimo::TForm2", "Drum Instrument EG Decay Rate"), 24},
    {QT_TRANSLATE_NOOP("pulsimo::TForm2", "Drum Instrument Pitch Fine"), 24},
}};
// XG's name for the sixth: its variation effect's send.
constexpr const char* VariationCaption = QT_TRANSLATE_NOOP("pulsimo::TForm2", "Drum Instrument Variation Send Level");

// What a value means, for a screen reader (the meanings beside the edits show it for the value typed).
constexpr std::array<const char*, TForm2::RowCount> Ranges = {{
    QT_TRANSLATE_NOOP("pulsimo::TForm2", "0 to 127: semitones from the instrument's pitch, 64 as it stands"),
    QT_TRANSLATE_NOOP("pulsimo::TForm2", "0 to 127: the instrument's level"),
    QT_TRANSLATE_NOOP("pulsimo::TForm2", "0 random, 1 hard left to 127 hard right, 64 in the middle"),
    QT_TRANSLATE_NOOP("pulsimo::TForm2", "0 to 127: how much goes to the reverb"),
    QT_TRANSLATE_NOOP("pulsimo::TForm2", "0 to 127: how much goes to the chorus"),
    QT_TRANSLATE_NOOP("pulsimo::TForm2", "0 to 127: how much goes to the delay"),
    QT_TRANSLATE_NOOP("pulsimo::TForm2", "0 to 127: the filter's cutoff from the instrument's, 64 as it stands"),
    QT_TRANSLATE_NOOP("pulsimo::TForm2", "0 to 127: the filter's resonance from the instrument's, 64 as it stands"),
    QT_TRANSLATE_NOOP("pulsimo::TForm2", "0 to 127: the attack's rate from the instrument's, 64 as it stands"),
    QT_TRANSLATE_NOOP("pulsimo::TForm2", "0 to 127: the decay's rate from the instrument's, 64 as it stands"),
    QT_TRANSLATE_NOOP("pulsimo::TForm2", "0 to 127: the pitch in fine steps from the instrument's, 64 as it stands"),
}};
constexpr const char* VariationRange = QT_TRANSLATE_NOOP("pulsimo::TForm2", "0 to 127: how much goes to the variation");

// The rows top to bottom: GS's six; XG's eleven in NRPN order (14h to 1Fh).
constexpr std::array<int, DrumParamCount> GsOrder = {0, 1, 2, 3, 4, 5};
constexpr std::array<int, TForm2::RowCount> XgOrder = {6, 7, 8, 9, 0, 10, 1, 2, 3, 4, 5};

constexpr int DialogWidth = 393;  // room for the meanings right of the up-downs
constexpr int XgWidening = 40;    // XG's longer captions
constexpr int RowPitch = 40;
// The height for n rows: the buttons below them.
constexpr int ButtonsY(int rows) { return 32 + RowPitch * rows; }
// The 41 is the button's height of 25 and a margin of 16 below it. Six rows put the buttons at 32
// + 240 = 272 and make the dialog 313 high; eleven give 472 and 513.
constexpr int DialogHeight(int rows) { return ButtonsY(rows) + 41; }

// What the dialog shows before its creation handler fills it.
constexpr std::array<const char*, TForm2::RowCount> DesignTexts = {"64", "127", "64", "40", "0", "0",
                                                                   "64", "64",  "64", "64", "64"};

}  // namespace

// The widgets are children of the dialog, which deletes them. The order matters at the end:
// FillEdits needs all rows and both buttons, since its first call also arranges them.
TForm2::TForm2(QWidget& owner, TSession& session, IMessageBoxes& boxes)
    : QDialog(&owner), Session(session), History(session.History()), Boxes(boxes) {
  setObjectName("Form2");
  setWindowTitle(tr("NRPN"));
  setModal(true);
  setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint |
                 Qt::WindowCloseButtonHint);
  setSizeGripEnabled(false);
  setPalette(BlackWindowPalette());
  setAutoFillBackground(true);
  for (int i = 0; i < RowCount; ++i) {
    Label[i] = new QLabel(tr(Rows[i].Caption), this);
    Label[i]->setObjectName(QString("Label%1").arg(i + 1));
    Label[i]->setPalette(CaptionPalette(Qt::white));

    Edit[i] = new QLineEdit(DesignTexts[i], this);
    Edit[i]->setObjectName(QString("Edit%1").arg(i + 1));
    Edit[i]->setContextMenuPolicy(Qt::NoContextMenu);
    Edit[i]->setPalette(ControlPalette());
    // For a screen reader: its caption, and what its numbers mean.
    Edit[i]->setAccessibleName(tr(Rows[i].Caption));
    Edit[i]->setAccessibleDescription(tr(Ranges[static_cast<std::size_t>(i)]));

    UpDown[i] = new TUpDown(0, 127, 0, this);
    UpDown[i]->setObjectName(QString("UpDown%1").arg(i + 1));
    UpDown[i]->SetAssociate(Edit[i]);
    connect(UpDown[i], &TUpDown::Stepped, this, [this, i](int value) {
      // The edit is written first, because TryValues reads its numbers from the edits and not from
      // the up-downs.
      Edit[i]->setText(QString::number(value));
      // Each handler runs inside RunHandler, so that a failure is caught before it can unwind
      // through Qt's frames.
      RunHandler(Boxes, [this] { TryValues(); });
    });

    Meaning[i] = new QLabel(this);
    Meaning[i]->setObjectName(QString("Meaning%1").arg(i + 1));
    Meaning[i]->setPalette(CaptionPalette(Qt::white));
  }

  Button1 = new QPushButton(tr("OK"), this);
  Button1->setObjectName("Button1");
  Button2 = new QPushButton(tr("Cancel"), this);
  Button2->setObjectName("Button2");
  // Neither is the default or the cancel button: Enter and Escape press neither.
  for (QPushButton* b : {Button1, Button2}) {
    b->setAutoDefault(false);
    b->setDefault(false);
    b->setPalette(ControlPalette());
  }
  connect(Button1, &QPushButton::clicked, this, [this] { RunHandler(Boxes, [this] { Button1Click(); }); });
  connect(Button2, &QPushButton::clicked, this, [this] { RunHandler(Boxes, [this] { Button2Click(); }); });

  RunHandler(Boxes, [this] { FillEdits(); });
  // findChildren returns only the widgets that exist now, so this comes after all are made. A
  // child added later would need the filter installed on its own.
  for (QWidget* child : findChildren<QWidget*>()) child->installEventFilter(this);
}

// Places everything in design pixels, has the layout capture that, and only then resizes to the
// desktop's scale. It runs again when the module changes between XG and the rest, so whatever
// depends on the module must be set both ways here.
void TForm2::Arrange(bool xg) {
  Xg_ = xg;
  Arranged_ = true;
  delete Layout_;  // its arrangement is the other module's
  // RowsShown reads Xg_, so the assignment above has to come first.
  const int rows = RowsShown();
  const int widen = xg ? XgWidening : 0;
  const QSize design(DialogWidth + widen, DialogHeight(rows));
  // Drawn, as the main window, at the desktop font's size.
  Layout_ = new TScaledLayout(*this, design, DesignFontPixels);
  resize(design);
  const std::span<const int> order = xg ? std::span<const int>(XgOrder) : std::span<const int>(GsOrder);
  for (int i = 0; i < RowCount; ++i) {
    // The rows from DrumParamCount on are hidden, not deleted, for a module other than XG; a later
    // change to XG shows them again.
    const bool shown = i < DrumParamCount || xg;
    for (QWidget* w : {static_cast<QWidget*>(Label[i]), static_cast<QWidget*>(Edit[i]),
                       static_cast<QWidget*>(UpDown[i]), static_cast<QWidget*>(Meaning[i])})
      w->setVisible(shown);
  }
  // Only this row changes its meaning with the module, so its caption and both screen reader texts
  // are set on every arrangement, back to delay as well as to variation.
  const char* sixth = xg ? VariationCaption : Rows[DelaySend].Caption;
  Label[DelaySend]->setText(tr(sixth));
  Edit[DelaySend]->setAccessibleName(tr(sixth));
  Edit[DelaySend]->setAccessibleDescription(tr(xg ? VariationRange : Ranges[DelaySend]));
  for (std::size_t r = 0; r < order.size(); ++r) {
    const int i = order[r];
    // r is the place on screen and i the parameter. On XG, parameter 0 stands at r = 4, so its y
    // is 16 + 40 * 4 = 176; otherwise it is the top row, at 16.
    const int y = 16 + RowPitch * static_cast<int>(r);
    Label[i]->move(Rows[static_cast<std::size_t>(i)].CaptionX, y + 8);
    Label[i]->adjustSize();
    Edit[i]->setGeometry(232 + widen, y, 65, 21);
    UpDown[i]->setGeometry(297 + widen, y, 16, 21);
    Meaning[i]->setGeometry(320 + widen, y + 3, 64, 16);
  }
  // The buttons move by half the widening, 20 on XG, and so keep their place about the dialog's
  // middle.
  Button1->setGeometry(128 + widen / 2, ButtonsY(rows), 81, 25);
  Button2->setGeometry(232 + widen / 2, ButtonsY(rows), 81, 25);
  // Tab follows the rows as they are seen, not the parameter numbers: on XG it goes from Edit[6]
  // to Edit[7], and later from Edit[9] to Edit[0].
  for (std::size_t r = 0; r + 1 < order.size(); ++r) setTabOrder(Edit[order[r]], Edit[order[r + 1]]);
  setTabOrder(Edit[order.back()], Button1);
  setTabOrder(Button1, Button2);
  // Has to come after the last setGeometry and before the resize below, so that it captures the
  // design's arrangement and not a scaled one.
  Layout_->Capture();
  resize(design * DesktopFontScale());
}

// Loads the stored values over whatever the edits hold, so text not yet stored is lost. The
// meanings come last, since they are read from the edits.
void TForm2::FillEdits() {
  const bool xg = History.Pattern().Module() == TModuleProfile::Xg;
  // Arranged_ is needed beside the comparison: Xg_ starts as false, so a first module other than
  // XG would look as if it were already arranged.
  if (!Arranged_ || xg != Xg_) Arrange(xg);
  const TDrumTrack& track = History.Pattern().Track(EditTrack);
  for (int i = 0; i < DrumParamCount; ++i) Edit[i]->setText(QString::number(track.Params[i]));
  // Filled even when the rows are hidden; TryValues and OK skip them then.
  for (int i = 0; i < XgExtraCount; ++i) Edit[DrumParamCount + i]->setText(QString::number(track.Xg[i]));
  // A negative instrument means the track has none, and InstrumentName is not asked for it.
  const QString instrument = track.Instrument >= 0 ? InstrumentName(track.Instrument) : tr("no instrument");
  setWindowTitle(tr("NRPN - Track %1: %2").arg(EditTrack + 1).arg(instrument));
  ShowMeanings();
}

void TForm2::ShowMeanings() {
  for (int i = 0; i < RowsShown(); ++i) {
    const std::optional<std::int64_t> value = ParseWholeNumber(Edit[i]->text().toStdString());
    // Text that is no whole number clears the meaning, so that none is left over from an earlier
    // value.
    Meaning[i]->setText(value ? ParamMeaning(i, static_cast<int>(*value)) : QString());
  }
}

// Hands over all the shown values or none. The meanings are refreshed first, so they follow the
// edits even when the values cannot be tried.
void TForm2::TryValues() {
  ShowMeanings();
  std::array<std::int32_t, RowCount> values{};
  for (int i = 0; i < RowsShown(); ++i) {
    const std::optional<std::int64_t> value = ParseWholeNumber(Edit[i]->text().toStdString());
    // One edit without a whole number, such as an empty one, ends the try before the session hears
    // of it.
    if (!value) return;
    values[static_cast<std::size_t>(i)] = static_cast<std::int32_t>(*value);
  }
  TDrumParams params{};
  std::copy_n(values.begin(), DrumParamCount, params.begin());
  if (!Xg_) {
    Session.TryValues(EditTrack, params);
    return;
  }
  TXgExtras xg{};
  // The rows after the six are the extras in their own order: values[6] becomes xg[0], and
  // values[10] becomes xg[4].
  std::copy_n(values.begin() + DrumParamCount, XgExtraCount, xg.begin());
  Session.TryValues(EditTrack, params, xg);
}

// OK, Cancel and the close box all come through here. On OK the values are already in the pattern
// by now, because Button1Click edits it before accept.
void TForm2::done(int result) {
  Session.EndTrying();
  QDialog::done(result);
}

void TForm2::FormShow() { FillEdits(); }

void TForm2::Button1Click() {
  // A number typed and not yet counted counts now; text refused stays, and
  // keeps the dialog open, since it is never stored.
  for (int i = 0; i < RowsShown(); ++i) {
    UpDown[i]->Commit();
    // Goes by parameter number, so with several refused the focus goes to the lowest number, which
    // on XG need not be the topmost. Nothing has been stored yet at this point.
    if (UpDown[i]->Refused()) {
      Edit[i]->setFocus();
      return;
    }
  }
  // Each parameter gets exactly the number its edit shows; all are one edit for undo.
  const auto number = [this](int i) {
    const std::string text = Edit[i]->text().toStdString();
    const auto value = ParseWholeNumber(text);
    // The exception leaves the edit and skips accept, so the dialog stays open while RunHandler
    // deals with the failure.
    if (!value) throw std::runtime_error(NotAWholeNumberText(text));
    return static_cast<std::int32_t>(*value);
  };
  History.Edit([&](TDrumPattern& pattern) {
    for (int i = 0; i < DrumParamCount; ++i) pattern.SetTrackParam(EditTrack, i, number(i));
    // Without an XG module the extra rows are hidden, and the track's XG values are left as they
    // are.
    if (!Xg_) return;
    TXgExtras xg{};
    for (int i = 0; i < XgExtraCount; ++i) xg[static_cast<std::size_t>(i)] = number(DrumParamCount + i);
    pattern.SetTrackXg(EditTrack, xg);
  });
  accept();
}

void TForm2::Button2Click() { reject(); }

void TForm2::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // A spontaneous show comes from the window system, as when a minimised window is restored;
  // filling the edits then would overwrite what the user has typed. A show by the program reloads
  // them for the current EditTrack.
  if (!event->spontaneous()) {
    RunHandler(Boxes, [this] { FormShow(); });
    Edit[0]->setFocus();
  }
}

// Sees a key before the focused child does, so that Space neither types a blank into an edit nor
// presses a focused button. Space with a modifier, and every other key, goes on as usual.
bool TForm2::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::KeyPress) return QDialog::eventFilter(watched, event);
  const auto* key = static_cast<QKeyEvent*>(event);
  if (key->key() != Qt::Key_Space || key->modifiers() != Qt::NoModifier) return QDialog::eventFilter(watched, event);
  // A held Space toggles once. Its repeats are still swallowed by the return below, so they do not
  // reach the child either.
  if (!key->isAutoRepeat())
    RunHandler(Boxes, [this] {
      if (Session.Playing())
        Session.Stop();
      else
        Session.Play();
    });
  return true;
}

void TForm2::keyPressEvent(QKeyEvent* event) {
  // Escape and Enter are not bound to a button here.
  if (event->key() == Qt::Key_Escape || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    // Handled here without QDialog, whose own key handling would reject the dialog on Escape.
    event->accept();
    return;
  }
  QDialog::keyPressEvent(event);
}

}  // namespace pulsimo
