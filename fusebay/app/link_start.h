#pragma once
// The link to the programmer as the program starts it: Linkvane.ini of the program folder, then
// the command line (--link, --sim-state). Tests start the program's link the same way.

#include <memory>
#include <string>
#include <vector>

#include "base/clock.h"
#include "platform/linkvane/linkvane.h"

namespace fb {

struct LinkStart {
  std::unique_ptr<linkvane::ILinkvane> link;  // null when it cannot start
  std::vector<std::string> warnings;          // lines of Linkvane.ini that were passed over
  std::string error;                          // why there is no link
  bool badArguments = false;                  // the command line was wrong
};

// args: the whole command line, the program's name first.
LinkStart StartLinkLayer(const std::vector<std::string>& args, IClock& clock);

}  // namespace fb
