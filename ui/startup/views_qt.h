// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QComboBox>
#include <QLabel>
#include <QObject>
#include <memory>
#include <string>

#include "device_choice/device_choice_views.h"
#include "sequencer/transport.h"

namespace pulsimo {

class TForm1;

// The device list as the port sees it: MIDIDev. Setting the selection from
// here never runs the switch, which follows only the user's choice.
class TComboDeviceList : public IDeviceList {
 public:
  explicit TComboDeviceList(QComboBox& list) : List(list) {}
  void Clear() override;
  void Add(const std::string& name) override;
  void Select(int index) override;
  int SelectedIndex() const override;
  std::string Text() const override;
  int Count() const override;

 private:
  QComboBox& List;
};

// The status bar's one panel. Setting the text repaints the panel at once and
// handles no input, so no other handler can run in the middle of a switch.
class TStatusPanelText : public IStatusText {
 public:
  explicit TStatusPanelText(QLabel& panel) : Panel(panel) {}
  void SetText(const std::string& text) override;

 private:
  QLabel& Panel;
};

// The port's fixed pauses block the user-interface thread.
class TBlockingWaits : public IWaits {
 public:
  void Sleep(int milliseconds) override;
};

// What the transport switches and shows in the main window.
class TWindowTransportView : public ITransportView {
 public:
  explicit TWindowTransportView(TForm1& form) : Form(form) {}
  void SetDeviceChoiceEnabled(bool enabled) override;
  void SetPlayEnabled(bool enabled) override;
  void SetStepIntervalText(const std::string& text) override;

 private:
  TForm1& Form;
};

// Later calls on the window's event loop, to the millisecond; each goes with
// the context it was made under, so none outlives this.
class TEventLoopLaterCalls : public ILaterCalls {
 public:
  TEventLoopLaterCalls() : Context_(std::make_unique<QObject>()) {}
  void CallAfter(std::chrono::nanoseconds after, std::function<void()> call) override;
  void CancelAll() override { Context_ = std::make_unique<QObject>(); }

 private:
  std::unique_ptr<QObject> Context_;
};

}  // namespace pulsimo
