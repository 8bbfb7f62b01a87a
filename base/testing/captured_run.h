#pragma once
// A command-line tool's entry point run in the test's process: its status and what it printed.

#include <sstream>
#include <string>

namespace fb::testing {

struct CapturedRun {
  int status = 0;
  std::string out, err;
};

// run(out, err) returns the tool's exit status.
template <typename Run>
CapturedRun Captured(Run&& run) {
  std::ostringstream out, err;
  CapturedRun r;
  r.status = run(out, err);
  r.out = out.str();
  r.err = err.str();
  return r;
}

}  // namespace fb::testing
