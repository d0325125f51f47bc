#pragma once

#include <QComboBox>
#include <QLabel>
#include <string>

namespace pulsimo {

class TForm1;

// The device list as the port sees it: MIDIDev. Setting the selection from
// here never runs the switch, which follows only the user's choice.
class TComboDeviceList {
 public:
  explicit TComboDeviceList(QComboBox& list) : List(list) {}
  void Clear();
  void Add(const std::string& name);
  void Select(int index);
  int SelectedIndex() const;
  std::string Text() const;
  int Count() const;

 private:
  QComboBox& List;
};

// The status bar's one panel. Setting the text repaints the panel at once and
// handles no input, so no other handler can run in the middle of a switch.
class TStatusPanelText {
 public:
  explicit TStatusPanelText(QLabel& panel) : Panel(panel) {}
  void SetText(const std::string& text);

 private:
  QLabel& Panel;
};

// The port's fixed pauses block the user-interface thread.
class TBlockingWaits {
 public:
  void Sleep(int milliseconds);
};

// What the transport switches and shows in the main window.
class TWindowTransportView {
 public:
  explicit TWindowTransportView(TForm1& form) : Form(form) {}
  void SetDeviceChoiceEnabled(bool enabled);
  void SetPlayEnabled(bool enabled);
  void SetStepIntervalText(const std::string& text);

 private:
  TForm1& Form;
};

}  // namespace pulsimo
