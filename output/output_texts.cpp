// SPDX-License-Identifier: GPL-3.0-or-later
#include "output/output_texts.h"

namespace pulsimo {

std::string OutputTroubleText(const TOutputHealth& health) {
  const std::string counts =
      Format(_("Output: messages lost %1, late %2, overruns %3"),
             {std::to_string(health.Dropped), std::to_string(health.Late), std::to_string(health.Xruns)});
  if (health.InOverruns == 0) return counts;
  // Those may have been heard or not: told apart from the ones known lost.
  return counts + Format(_("; %1 in cycles the server overran"), {std::to_string(health.InOverruns)});
}

std::string CannotOpenNamedDeviceText(const std::string& device, const TOpenResult& result) {
  // An empty Problem means the system gave no reason, which the text then says in words.
  const std::string problem = result.Problem.empty() ? std::string(_("the system gave no reason")) : result.Problem;
  return std::string(CannotOpenDeviceText()) + "\n" + Format(_("Device \"%1\": %2"), {device, problem});
}

}  // namespace pulsimo
