#include "tools/fusebay_sim/offline_command.h"

#include <algorithm>
#include <charconv>

#include "base/text.h"
#include "sim/chip/chip_engine.h"
#include "sim/offline/offline_run.h"
#include "tools/fusebay_sim/sim_tool.h"

namespace fb::simtool {

namespace {

// Texts of the project (the system code page) as the terminal shows them.
std::string Shown(std::string_view gbk) {
  std::string text;
  return GbkToUtf8(gbk, text) ? text : std::string(gbk);
}

std::string Quantity(std::uint16_t q) {
  if (q == offline::kNoQuantityLimit) return "no quantity limit";
  return std::to_string(q) + (q == 1 ? " run left" : " runs left");
}

void ListProjects(const std::vector<sim::StoredProject>& projects, std::ostream& out) {
  if (projects.empty()) out << "no projects\n";
  for (const sim::StoredProject& p : projects) {
    out << "project " << p.slot + 1 << ": ";
    if (!p.damage.empty()) {
      out << "damaged (" << p.damage << ")\n";
      continue;
    }
    out << Shown(p.image.name.value_or("")) << ", chip " << Shown(p.image.chip.value_or("")) << ", "
        << Quantity(p.quantity) << "\n";
    if (!p.image.menu) continue;
    for (std::size_t i = 0; i < p.image.menu->size(); ++i)
      out << "  " << i + 1 << " " << Shown(offline::FieldText((*p.image.menu)[i].name)) << "\n";
  }
}

// The menu entry a person names: its number as listed, or its name; -1 when there is none.
int EntryOf(const offline::OfflineImage& image, const std::string& text) {
  const std::size_t count = image.menu ? image.menu->size() : 0;
  int number = 0;
  auto r = std::from_chars(text.data(), text.data() + text.size(), number);
  if (r.ec == std::errc() && r.ptr == text.data() + text.size())
    return number >= 1 && static_cast<std::size_t>(number) <= count ? number - 1 : -1;
  for (std::size_t i = 0; i < count; ++i)
    if (EqualsNoCase(Shown(offline::FieldText((*image.menu)[i].name)), text)) return static_cast<int>(i);
  return -1;
}

const char* OutcomeText(sim::OfflineOutcome o) {
  switch (o) {
    case sim::OfflineOutcome::Passed: return "passed";
    case sim::OfflineOutcome::Failed: return "failed";
    case sim::OfflineOutcome::Refused: return "refused";
    case sim::OfflineOutcome::CannotRun: return "cannot run";
    case sim::OfflineOutcome::NotFound: return "not found";
  }
  return "";
}

}  // namespace

int OfflineCommand(sim::Unit& unit, const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  auto failed = [&](const std::string& why) {
    err << "fusebay-sim: " << why << "\n";
    return kExitFailed;
  };
  sim::OfflineRunRequest request;
  request.medium = args.at(0) == "cf" ? sim::OfflineMedium::Cf : sim::OfflineMedium::Flash;
  std::vector<sim::StoredProject> projects;
  std::string why;
  if (!sim::ReadStoredProjects(unit.State(), request.medium, projects, &why)) return failed(why);
  if (args.size() == 1) {
    ListProjects(projects, out);
    return kExitDone;
  }
  if (!Utf8ToGbk(args[1], request.project)) return failed("the project name is not UTF-8 text: " + args[1]);
  const auto project = std::find_if(projects.begin(), projects.end(), [&](const sim::StoredProject& p) {
    return p.damage.empty() && p.image.name == request.project;
  });
  if (project == projects.end()) return failed("no project named " + args[1] + " (offline " + args[0] + " lists them)");
  if (args.size() > 2 && (request.entry = EntryOf(project->image, args[2])) < 0)
    return failed("the project's menu has no entry " + args[2] + " (offline " + args[0] + " lists them)");

  // The chip work goes to the unit's own chip engine, as the computer's does.
  sim::InstallChipEngine(unit);
  const sim::OfflineRunResult r = sim::RunOfflineProject(unit, request);
  for (const std::string& line : r.display) out << "  " << Shown(line) << "\n";
  out << args[1] << ": " << OutcomeText(r.outcome) << (r.detail.empty() ? "" : ": " + r.detail);
  if (r.quantityLeft) out << " (" << Quantity(*r.quantityLeft) << ")";
  out << "\n";
  if (std::string problem = unit.FileProblem(); !problem.empty()) return failed("not saved: " + problem);
  return r.outcome == sim::OfflineOutcome::Passed ? kExitDone : kExitFailed;
}

}  // namespace fb::simtool
