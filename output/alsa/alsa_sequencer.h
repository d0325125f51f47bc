// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <iostream>
#include <streambuf>

namespace pulsimo {

// Whether an ALSA sequencer can be opened on this machine, asked without a
// word on the terminal.
bool AlsaSequencerPresent();

// RtMidi writes to std::cerr before it throws from a constructor, where no
// error callback can be set yet. Used on the user-interface thread at
// start-up, before anything else may write to std::cerr.
class TQuietStandardError {
 public:
  TQuietStandardError() : Saved_(std::cerr.rdbuf(&Null_)) {}
  ~TQuietStandardError() { std::cerr.rdbuf(Saved_); }
  TQuietStandardError(const TQuietStandardError&) = delete;
  TQuietStandardError& operator=(const TQuietStandardError&) = delete;

 private:
  struct TNull : std::streambuf {
    int overflow(int c) override { return traits_type::not_eof(c); }
  } Null_;
  std::streambuf* Saved_;
};

}  // namespace pulsimo
