#pragma once
// The link to the programmer as the program starts it: Linkvane.ini of the program folder, then
// the command line (--link, --sim-state). Tests start the program's link the same way.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/clock.h"
#include "platform/linkvane/linkvane.h"
#include "sim/core/state_file.h"

namespace fb {

struct LinkStart {
  std::unique_ptr<linkvane::ILinkvane> link;  // null when it cannot start
  std::vector<std::string> warnings;          // lines of Linkvane.ini that were passed over
  std::string error;                          // why there is no link
  bool badArguments = false;                  // the command line was wrong
  std::optional<sim::StateRefusal> stateRefused;  // the simulated programmers' state folder refused
};

// args: the whole command line, the program's name first.
LinkStart StartLinkLayer(const std::vector<std::string>& args, IClock& clock);

// A refused state folder in the active language: what was refused and what to do about it.
std::string StateRefusalText(const sim::StateRefusal& refused);

}  // namespace fb
