// SPDX-License-Identifier: GPL-3.0-or-later
#include "output/system_output.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>

namespace pulsimo {
namespace {

// Everything written to standard error, through the C library, C++ streams
// or the descriptor itself, while call runs.
template <class TCall>
std::string StandardErrorOf(TCall call) {
  std::fflush(stderr);
  std::cerr.flush();
  char name[] = "/tmp/pulsimo-stderr-XXXXXX";
  const int capture = ::mkstemp(name);
  const int saved = ::dup(2);
  ::dup2(capture, 2);
  call();
  std::fflush(stderr);
  std::cerr.flush();
  ::dup2(saved, 2);
  ::close(saved);
  std::string text;
  char buffer[256];
  ::lseek(capture, 0, SEEK_SET);
  for (ssize_t n; (n = ::read(capture, buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<std::size_t>(n));
  ::close(capture);
  ::unlink(name);
  return text;
}

// Where no JACK server runs (and, on a machine without sound hardware, no
// ALSA sequencer exists), the outputs cost no time and print nothing.
TEST(SystemOutput, MissingSystemsAreSilentAndQuick) {
  ::setenv("JACK_DEFAULT_SERVER", ("pulsimo-absent-" + std::to_string(::getpid())).c_str(), 1);
  for (const bool keys : {false, true}) {
    std::chrono::steady_clock::duration took{};
    const std::string printed = StandardErrorOf([&] {
      const auto start = std::chrono::steady_clock::now();
      TSystemOutput system = MakeSystemOutput({.PreloadSynth = false, .SynthFonts = {}, .KeyInput = keys});
      for (int i = 0; i < 3; ++i) system.Service->DeviceCount();  // as start-up asks
      system.Service->Open(0);
      system.Service->SendShort(TMessageClock::now(), 0x78B9);
      // The input ports there are: none of ALSA without a sequencer, JACK's without sources.
      const bool alsa = system.AlsaInput && system.AlsaInput->Present();
      EXPECT_EQ(system.KeyPorts.size(), keys ? (alsa ? 2u : 1u) : 0u);
      if (keys) {
        EXPECT_EQ(system.KeyPorts[0].System, "JACK");
        EXPECT_TRUE(system.KeyPorts[0].Sources().empty());
        EXPECT_FALSE(system.KeyPorts[0].Connect("keyboard:out"));
      }
      if (system.AlsaInput && !alsa) {
        EXPECT_TRUE(system.AlsaInput->Sources().empty());
        EXPECT_FALSE(system.AlsaInput->Connect("Keyboard:Keyboard MIDI 1"));
      }
      system.Service->Close();
      system = {};
      took = std::chrono::steady_clock::now() - start;
    });
    EXPECT_EQ(printed, "") << "keys " << keys;
    EXPECT_LT(took, std::chrono::milliseconds(500)) << "keys " << keys;
  }
}

}  // namespace
}  // namespace pulsimo
