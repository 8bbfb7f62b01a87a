#pragma once
// A simulated programmer runs an offline project from its FLASH or CF card as the programmer does
// without a computer: it loads the project's algorithm, parameter block and power/pin block,
// then runs the sections of the chosen menu entry step by step against the chip in its socket,
// powering the chip off where a step fails. The run entry of a project with a quantity limit
// counts the medium's quantity down after each good run and is refused once it reaches 0.
//
// Afterwards the unit holds no algorithm of the computer's: a host loads its own again.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "sim/core/unit.h"
#include "sim/offline/step_runner.h"
#include "sim/offline/stored_projects.h"

namespace fb::sim {

enum class OfflineOutcome {
  Passed,
  Failed,     // a step failed: the chip refused, or is not what the project says it must be
  Refused,    // the quantity is used up
  CannotRun,  // a step (or the algorithm) this simulated firmware has no model of
  NotFound,   // no such medium, project or menu entry, or the project is damaged
};

struct OfflineRunRequest {
  OfflineMedium medium = OfflineMedium::Flash;
  std::string project;  // its name as stored (system code page)
  int entry = 0;        // index into its menu; entry 0 is the run
};

// How a run is told to people while it goes.
struct OfflineRunTelling {
  // How the window shows the project's zone entries, for the places a failure names.
  std::vector<ZonePlace> zones;
  // The chip's ID as the window expects it ("1E5206", "106x"), for a wrong chip's line; empty:
  // the project's own.
  std::string expectedId;
  // Each text as the programmer shows it, at once (system code page).
  std::function<void(const std::string&)> show;
};

struct OfflineRunResult {
  OfflineOutcome outcome = OfflineOutcome::NotFound;
  // Why it stopped, for people (UTF-8; empty after a good run): what the programmer found in the
  // project's language, what the simulation cannot do or find in English.
  std::string detail;
  std::vector<std::string> display;  // the texts the programmer showed, in order (system code page)
  int section = -1, step = -1;       // where it stopped
  std::optional<std::uint16_t> quantityLeft;  // runs left of a quantity-limited project
};

OfflineRunResult RunOfflineProject(Unit& unit, const OfflineRunRequest& request,
                                   const OfflineRunTelling& telling = {});

}  // namespace fb::sim
