// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/nrpn_dialog/form2.h"

#include <QKeyEvent>
#include <optional>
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

struct TRow {
  const char* Caption;
  int CaptionX;
  int CaptionY;
  int Y;  // of the edit and its up-down
};

constexpr std::array<TRow, DrumParamCount> Rows = {{
    {QT_TRANSLATE_NOOP("pulsimo::TForm2", "Drum Instrument Pitch Coarse"), 24, 24, 16},
    {QT_TRANSLATE_NOOP("pulsimo::TForm2", "Drum Instrument TVA Level"), 24, 64, 56},
    {QT_TRANSLATE_NOOP("pulsimo::TForm2", "Drum Instrument Panpot"), 24, 104, 96},
    {QT_TRANSLATE_NOOP("pulsimo::TForm2", "Drum Instrument Reverb Send Level"), 24, 144, 136},
    {QT_TRANSLATE_NOOP("pulsimo::TForm2", "Drum Instrument Chorus Send Level"), 25, 184, 176},
    {QT_TRANSLATE_NOOP("pulsimo::TForm2", "Drum Instrument Delay Send Level"), 24, 224, 216},
}};

// What a value means, for a screen reader (the meanings beside the edits show it for the value typed).
constexpr std::array<const char*, DrumParamCount> Ranges = {{
    QT_TRANSLATE_NOOP("pulsimo::TForm2", "0 to 127: semitones from the instrument's pitch, 64 as it stands"),
    QT_TRANSLATE_NOOP("pulsimo::TForm2", "0 to 127: the instrument's level"),
    QT_TRANSLATE_NOOP("pulsimo::TForm2", "0 random, 1 hard left to 127 hard right, 64 in the middle"),
    QT_TRANSLATE_NOOP("pulsimo::TForm2", "0 to 127: how much goes to the reverb"),
    QT_TRANSLATE_NOOP("pulsimo::TForm2", "0 to 127: how much goes to the chorus"),
    QT_TRANSLATE_NOOP("pulsimo::TForm2", "0 to 127: how much goes to the delay"),
}};

constexpr int DialogWidth = 393;  // room for the meanings right of the up-downs
constexpr int DialogHeight = 313;

// What the dialog shows before its creation handler fills it.
constexpr std::array<const char*, DrumParamCount> DesignTexts = {"64", "127", "64", "40", "0", "0"};

}  // namespace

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
  // Drawn, as the main window, at the desktop font's size.
  auto* layout = new TScaledLayout(*this, QSize(DialogWidth, DialogHeight), DesignFontPixels);
  resize(DialogWidth, DialogHeight);

  for (int i = 0; i < DrumParamCount; ++i) {
    const TRow& row = Rows[i];
    Label[i] = new QLabel(tr(row.Caption), this);
    Label[i]->setObjectName(QString("Label%1").arg(i + 1));
    Label[i]->setPalette(CaptionPalette(Qt::white));
    Label[i]->move(row.CaptionX, row.CaptionY);
    Label[i]->adjustSize();

    Edit[i] = new QLineEdit(DesignTexts[i], this);
    Edit[i]->setObjectName(QString("Edit%1").arg(i + 1));
    Edit[i]->setContextMenuPolicy(Qt::NoContextMenu);
    Edit[i]->setPalette(ControlPalette());
    Edit[i]->setGeometry(232, row.Y, 65, 21);
    // For a screen reader: its caption, and what its numbers mean.
    Edit[i]->setAccessibleName(tr(row.Caption));
    Edit[i]->setAccessibleDescription(tr(Ranges[static_cast<std::size_t>(i)]));

    UpDown[i] = new TUpDown(0, 127, 0, this);
    UpDown[i]->setObjectName(QString("UpDown%1").arg(i + 1));
    UpDown[i]->setGeometry(297, row.Y, 16, 21);
    UpDown[i]->SetAssociate(Edit[i]);
    connect(UpDown[i], &TUpDown::Stepped, this, [this, i](int value) {
      Edit[i]->setText(QString::number(value));
      RunHandler(Boxes, [this] { TryValues(); });
    });

    Meaning[i] = new QLabel(this);
    Meaning[i]->setObjectName(QString("Meaning%1").arg(i + 1));
    Meaning[i]->setPalette(CaptionPalette(Qt::white));
    Meaning[i]->setGeometry(320, row.Y + 3, 64, 16);
  }

  Button1 = new QPushButton(tr("OK"), this);
  Button1->setObjectName("Button1");
  Button1->setGeometry(128, 272, 81, 25);
  Button2 = new QPushButton(tr("Cancel"), this);
  Button2->setObjectName("Button2");
  Button2->setGeometry(232, 272, 81, 25);
  // Neither is the default or the cancel button: Enter and Escape press neither.
  for (QPushButton* b : {Button1, Button2}) {
    b->setAutoDefault(false);
    b->setDefault(false);
    b->setPalette(ControlPalette());
  }
  connect(Button1, &QPushButton::clicked, this, [this] { RunHandler(Boxes, [this] { Button1Click(); }); });
  connect(Button2, &QPushButton::clicked, this, [this] { RunHandler(Boxes, [this] { Button2Click(); }); });

  for (int i = 0; i + 1 < DrumParamCount; ++i) setTabOrder(Edit[i], Edit[i + 1]);
  setTabOrder(Edit[DrumParamCount - 1], Button1);
  setTabOrder(Button1, Button2);

  RunHandler(Boxes, [this] { FillEdits(); });
  for (QWidget* child : findChildren<QWidget*>()) child->installEventFilter(this);
  layout->Capture();
  resize(QSize(DialogWidth, DialogHeight) * DesktopFontScale());
}

void TForm2::FillEdits() {
  const TDrumTrack& track = History.Pattern().Track(EditTrack);
  for (int i = 0; i < DrumParamCount; ++i) Edit[i]->setText(QString::number(track.Params[i]));
  const QString instrument = track.Instrument >= 0 ? InstrumentName(track.Instrument) : tr("no instrument");
  setWindowTitle(tr("NRPN - Track %1: %2").arg(EditTrack + 1).arg(instrument));
  ShowMeanings();
}

void TForm2::ShowMeanings() {
  for (int i = 0; i < DrumParamCount; ++i) {
    const std::optional<std::int64_t> value = ParseWholeNumber(Edit[i]->text().toStdString());
    Meaning[i]->setText(value ? ParamMeaning(i, static_cast<int>(*value)) : QString());
  }
}

void TForm2::TryValues() {
  ShowMeanings();
  TDrumParams params{};
  for (int i = 0; i < DrumParamCount; ++i) {
    const std::optional<std::int64_t> value = ParseWholeNumber(Edit[i]->text().toStdString());
    if (!value) return;
    params[i] = static_cast<std::int32_t>(*value);
  }
  Session.TryValues(EditTrack, params);
}

void TForm2::done(int result) {
  Session.EndTrying();
  QDialog::done(result);
}

void TForm2::FormShow() { FillEdits(); }

void TForm2::Button1Click() {
  // A number typed and not yet counted counts now; text refused stays, and
  // keeps the dialog open, since it is never stored.
  for (int i = 0; i < DrumParamCount; ++i) {
    UpDown[i]->Commit();
    if (UpDown[i]->Refused()) {
      Edit[i]->setFocus();
      return;
    }
  }
  // Each parameter gets exactly the number its edit shows; the six are one edit for undo.
  History.Edit([this](TDrumPattern& pattern) {
    for (int i = 0; i < DrumParamCount; ++i) {
      const std::string text = Edit[i]->text().toStdString();
      const auto value = ParseWholeNumber(text);
      if (!value) throw std::runtime_error(NotAWholeNumberText(text));
      pattern.SetTrackParam(EditTrack, i, *value);
    }
  });
  accept();
}

void TForm2::Button2Click() { reject(); }

void TForm2::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (!event->spontaneous()) {
    RunHandler(Boxes, [this] { FormShow(); });
    Edit[0]->setFocus();
  }
}

bool TForm2::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::KeyPress) return QDialog::eventFilter(watched, event);
  const auto* key = static_cast<QKeyEvent*>(event);
  if (key->key() != Qt::Key_Space || key->modifiers() != Qt::NoModifier) return QDialog::eventFilter(watched, event);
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
    event->accept();
    return;
  }
  QDialog::keyPressEvent(event);
}

}  // namespace pulsimo
