// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/main_window/export_bars.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>

#include "core/whole_number.h"

namespace pulsimo {

namespace {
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
  loop->setVisible(wav);
  if (wav) form->addRow(loop);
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
  QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, [&] {
    const auto n = WholeNumberIn(bars->text().toStdString(), 1, MaxExportBars);
    if (!n) {
      problem->setText(TTexts::tr("Bars must be a whole number from 1 to %1").arg(MaxExportBars));
      problem->show();
      bars->selectAll();
      bars->setFocus();
      return;
    }
    choice = TExportChoice{*n, wav && loop->isChecked(), !wav && drumSetup->isChecked()};
    dialog.accept();
  });
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  return choice;
}

}  // namespace pulsimo
