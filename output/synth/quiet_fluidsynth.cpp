// SPDX-License-Identifier: GPL-3.0-or-later
#include "output/synth/quiet_fluidsynth.h"

#include <fluidsynth.h>
#include <glib.h>

#include <mutex>

namespace pulsimo {

namespace {
thread_local TFluidErrors* Errors = nullptr;
void NoFluidMessage(int level, const char* message, void*) {
  if (level <= FLUID_ERR && Errors) Errors->Note(message);
}
void NoGlibMessage(const gchar*, GLogLevelFlags, const gchar*, gpointer) {}
}  // namespace

TFluidErrors::TFluidErrors() : Outer_(Errors) { Errors = this; }
TFluidErrors::~TFluidErrors() { Errors = Outer_; }

void QuietFluidSynth() {
  // GLib handlers pile up with every call; set them once.
  static std::once_flag once;
  std::call_once(once, [] {
    for (int level = 0; level < LAST_LOG_LEVEL; ++level) fluid_set_log_function(level, NoFluidMessage, nullptr);
    const auto all = static_cast<GLogLevelFlags>(G_LOG_LEVEL_MASK | G_LOG_FLAG_FATAL | G_LOG_FLAG_RECURSION);
    g_log_set_handler(nullptr, all, NoGlibMessage, nullptr);  // libinstpatch logs without a domain
    g_log_set_handler("libInstPatch", all, NoGlibMessage, nullptr);
  });
}

}  // namespace pulsimo
