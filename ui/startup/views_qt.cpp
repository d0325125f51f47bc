// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/startup/views_qt.h"

#include <QTimer>
#include <algorithm>

#include <QThread>

#include "ui/main_window/form1.h"

namespace pulsimo {

// Thin adapters that let code written against plain interfaces drive Qt widgets, timers and the
// main window; texts cross as UTF-8 strings.
void TComboDeviceList::Clear() { List.clear(); }

void TComboDeviceList::Add(const std::string& name) { List.addItem(QString::fromStdString(name)); }

// An index outside the list, such as 3 in a list of 3, becomes -1, which Qt takes as no selection.
void TComboDeviceList::Select(int index) { List.setCurrentIndex(index >= 0 && index < List.count() ? index : -1); }

int TComboDeviceList::SelectedIndex() const { return List.currentIndex(); }

std::string TComboDeviceList::Text() const {
  return List.currentIndex() < 0 ? std::string() : List.currentText().toStdString();
}

int TComboDeviceList::Count() const { return List.count(); }

void TStatusPanelText::SetText(const std::string& text) {
  Panel.setText(QString::fromStdString(text));
  // Without this the new text would wait for the event loop, and stay unseen while a caller blocks
  // the thread.
  Panel.repaint();
}

void TBlockingWaits::Sleep(int milliseconds) {
  // A negative value cast to unsigned long would become a huge wait.
  if (milliseconds > 0) QThread::msleep(static_cast<unsigned long>(milliseconds));
}

void TWindowTransportView::SetDeviceChoiceEnabled(bool enabled) { Form.SetDeviceChoiceEnabled(enabled); }

void TWindowTransportView::SetPlayEnabled(bool enabled) { Form.SetPlayEnabled(enabled); }

void TWindowTransportView::SetStepIntervalText(const std::string& text) { Form.SetStepIntervalText(text); }

void TEventLoopLaterCalls::CallAfter(std::chrono::nanoseconds after, std::function<void()> call) {
  // Rounded up: a call is never made before its time.
  const auto ms = std::chrono::ceil<std::chrono::milliseconds>(after);
  // A time already past counts as 0 and runs from the event loop, not inside this call. Context_
  // is the receiver, so Qt drops the pending call once that object is deleted. The precise timer
  // matters because a coarse one may fire early.
  QTimer::singleShot(std::max<std::chrono::milliseconds::rep>(ms.count(), 0), Qt::PreciseTimer, Context_.get(),
                     std::move(call));
}

}  // namespace pulsimo
