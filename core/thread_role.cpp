// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/thread_role.h"

#include <cstdio>
#include <cstdlib>

namespace pulsimo {

void TThreadRole::Fail() const {
  // A second thread in a one-thread role is a fault of the program's own: no
  // state after it can be trusted, so nothing goes on.
  std::fprintf(stderr, "Pulsimo: a second thread acts as the %s\n", Name_);
  std::abort();
}

}  // namespace pulsimo
