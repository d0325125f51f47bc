// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

namespace pulsimo {

// Routes FluidSynth's log, and libinstpatch's GLib log beneath it, nowhere,
// for the whole process. Calling again does no harm.
void QuietFluidSynth();

// While it lives, the last error FluidSynth logs on this thread is kept, so
// that a failure can be named in FluidSynth's own words.
class TFluidErrors {
 public:
  TFluidErrors();
  ~TFluidErrors();
  TFluidErrors(const TFluidErrors&) = delete;
  TFluidErrors& operator=(const TFluidErrors&) = delete;

  // Empty when FluidSynth logged no error.
  const std::string& Last() const { return Last_; }
  void Note(const char* message) { Last_ = message ? message : ""; }

 private:
  std::string Last_;
  TFluidErrors* Outer_;
};

}  // namespace pulsimo
