/*
 * Links the main window to its port and transport at construction but builds the dialog only in
 * Start, before which Form2() has nothing to return.
 */
#include "ui/program.h"

namespace pulsimo {

TProgram::TProgram(IMessageBoxes& boxes, IOutputPort* port, ITransportControl* transport)
    : Boxes(boxes), Form1_(std::make_unique<TForm1>(Pattern_, boxes)) {
  Form1_->SetLinks(port, transport);
}

TProgram::~TProgram() {
  Form2_.reset();
  Form1_.reset();
}

void TProgram::Start() {
  Form1_->FormCreate();
  Form2_ = std::make_unique<TForm2>(*Form1_, Boxes);
  Form1_->SetForm2(Form2_.get());
}

}  // namespace pulsimo
