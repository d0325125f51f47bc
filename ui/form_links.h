#pragma once

#include <filesystem>

#include "core/drum_pattern.h"
#include "core/message_boxes.h"

namespace pulsimo {

// What the main window drives besides the pattern. The application binds the
// real output port, transport and pattern files to these (ui/program.h); tests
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

class IPatternFiles {
 public:
  virtual ~IPatternFiles() = default;
  virtual bool Open(TDrumPattern& pattern, const std::filesystem::path& file, IMessageBoxes& boxes) = 0;
  virtual void Save(const TDrumPattern& pattern, const std::filesystem::path& file) = 0;
};

}  // namespace pulsimo
