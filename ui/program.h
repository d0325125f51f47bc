#pragma once

#include <memory>

#include "core/drum_pattern.h"
#include "core/message_boxes.h"
#include "ui/form1.h"
#include "ui/form2.h"
#include "ui/form_links.h"
#include "ui/views_qt.h"

namespace pulsimo {

// The program's parts, owned for the whole run, in the order they come to
// life; they go in the reverse order, the dialog before the main window.
class TProgram {
 public:
  TProgram(IMessageBoxes& boxes, IOutputPort* port, ITransportControl* transport);
  ~TProgram();

  // Start-up: the main window's creation (open the output, bind, defaults),
  // then the dialog, hidden. Showing the window is the caller's.
  void Start();

  TDrumPattern& Pattern() { return Pattern_; }
  TForm1& Form1() { return *Form1_; }
  TForm2& Form2() { return *Form2_; }

 private:
  IMessageBoxes& Boxes;
  TDrumPattern Pattern_;
  std::unique_ptr<TForm1> Form1_;
  std::unique_ptr<TForm2> Form2_;
};

}  // namespace pulsimo
