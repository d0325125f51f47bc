// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/main_window/export_bars.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>

#include <algorithm>

#include "core/whole_number.h"

namespace pulsimo {

namespace {
// Builds and runs the modal dialog that asks how an export should be made, and turns its fields
// into a TExportChoice. The wav flag picks which rows are laid out: loop, sample format and gain
// for a WAV, the SysEx box for a MIDI file. OK runs a check that either shows the problem in the
// dialog and leaves it open, or fills the choice and closes it.
struct TTexts {
  Q_DECLARE_TR_FUNCTIONS(pulsimo::TExportBars)
};
}  // namespace

std::optional<TExportChoice> AskExportChoice(QWidget* parent, const QString& title, bool wav) {
  QDialog dialog(parent);
  dialog.setObjectName("ExportChoice");
  dialog.setWindowTitle(title);
  auto* form = new QFormLayout(&dialog);
  auto* bars = new QLineEdit(QStringLiteral("1"), &dialog);
  bars->setObjectName("Bars");
  form->addRow(TTexts::tr("Bars (1 to %1):").arg(MaxExportBars), bars);
  auto* loop = new QCheckBox(TTexts::tr("Loop: exactly the bars long, the tail folded onto the start"), &dialog);
  loop->setObjectName("Loop");
  // A child widget outside the layout would still appear with the dialog, drawn over the rows, so
  // those of the other kind are hidden explicitly.
  loop->setVisible(wav);
  if (wav) form->addRow(loop);
  // A WAV's samples: their format, and a gain that brings a mix past full scale under it.
  auto* samples = new QComboBox(&dialog);
  samples->setObjectName("SampleFormat");
  // The order must match Formats in the OK handler, which is indexed by the row: row 1 is 24-bit
  // there and here.
  samples->addItems({TTexts::tr("16-bit"), TTexts::tr("24-bit"), TTexts::tr("32-bit float (cannot clip)")});
  auto* gain = new QLineEdit(QStringLiteral("0"), &dialog);
  gain->setObjectName("Gain");
  samples->setVisible(wav);
  gain->setVisible(wav);
  if (wav) {
    form->addRow(TTexts::tr("Samples:"), samples);
    form->addRow(TTexts::tr("Gain in dB (-60 to 20):"), gain);
  }
  auto* drumSetup = new QCheckBox(TTexts::tr("Drum setup as SysEx"), &dialog);
  drumSetup->setObjectName("DrumSetup");
  drumSetup->setToolTip(
      TTexts::tr("The tracks' sounds as GS drum setup messages in the setup bar, and no NRPN before the hits"));
  drumSetup->setVisible(!wav);
  if (!wav) form->addRow(drumSetup);
  auto* problem = new QLabel(&dialog);
  problem->setObjectName("Problem");
  problem->setStyleSheet(QStringLiteral("color: #c00000"));
  problem->hide();
  form->addRow(problem);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
  form->addRow(buttons);
  std::optional<TExportChoice> choice;
  QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  // Captures the locals by reference, which holds because exec below returns before they go out of
  // scope.
  QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, [&] {
    const auto n = WholeNumberIn(bars->text().toStdString(), 1, MaxExportBars);
    if (!n) {
      problem->setText(TTexts::tr("Bars must be a whole number from 1 to %1").arg(MaxExportBars));
      problem->show();
      bars->selectAll();
      bars->setFocus();
      // Returning without accept keeps the dialog open, with the wrong text selected for retyping.
      return;
    }
    bool number = false;
    const double db = gain->text().trimmed().toDouble(&number);
    if (wav && (!number || !(db >= -60 && db <= 20))) {
      problem->setText(TTexts::tr("The gain must be a number of dB from -60 to 20"));
      problem->show();
      gain->selectAll();
      gain->setFocus();
      return;
    }
    static constexpr TWavSampleFormat Formats[] = {TWavSampleFormat::S16, TWavSampleFormat::S24, TWavSampleFormat::F32};
    // Fields of the other kind are forced to false or 0, whatever their hidden widgets hold. The
    // max turns the -1 of a box with no selection into row 0, 16-bit.
    choice = TExportChoice{*n,
                           wav && loop->isChecked(),
                           !wav && drumSetup->isChecked(),
                           {Formats[std::max(0, samples->currentIndex())], wav ? db : 0}};
    dialog.accept();
  });
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  return choice;
}

}  // namespace pulsimo
