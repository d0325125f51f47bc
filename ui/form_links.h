#pragma once

#include <filesystem>

#include "core/drum_pattern.h"
#include "core/message_boxes.h"

namespace pulsimo {

// What the main window drives besides the pattern. The application binds the
// real output port and transport to these (ui/program.h); tests
// bind fakes or the same real classes.
class IOutputPort {
 public:
  virtual ~IOutputPort() = default;
  virtual void OpenOutput() = 0;
  virtual void MIDIDevChange() = 0;
  virtual void CloseOutput() = 0;  // throws when the settings cannot be written
};

class ITransportControl {
 public:
  virtual ~ITransportControl() = default;
  virtual void BitBtn2Click() = 0;  // Play
  virtual void BitBtn1Click() = 0;  // Stop
  virtual bool Playing() const = 0;
};

}  // namespace pulsimo
