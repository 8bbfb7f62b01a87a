#include "tools/fusebay_sim/offline_command.h"

#include <algorithm>
#include <charconv>
#include <cstdio>

#include "base/messages.h"
#include "base/text.h"
#include "libs/offline_image/image_format.h"
#include "libs/offline_image/password_block.h"
#include "sim/chip/chip_engine.h"
#include "sim/offline/offline_run.h"
#include "tools/fusebay_sim/sim_tool.h"
#include "tools/fusebay_sim/socket_data.h"

namespace fb::simtool {

namespace {

// Text for the terminal with its control characters (C0, DEL and, in UTF-8, C1) written as \xNN,
// so that a project's texts cannot move the cursor, retitle the window or clear the screen.
// raw: the text is not UTF-8, and every byte above 0x7F is written so too.
std::string Printable(std::string_view text, bool raw) {
  std::string out;
  auto escaped = [&](unsigned v) {
    char code[8];
    std::snprintf(code, sizeof code, "\\x%02X", v);
    out += code;
  };
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c < 0x20 || c == 0x7F || (raw && c >= 0x80)) {
      escaped(c);
    } else if (c == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
               static_cast<unsigned char>(text[i + 1]) <= 0x9F) {
      escaped(static_cast<unsigned char>(text[++i]));
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

// Texts of the project (the system code page) as the terminal shows them.
std::string Shown(std::string_view gbk) {
  std::string text;
  return GbkToUtf8(gbk, text) ? Printable(text, false) : Printable(gbk, true);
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
      // Named when the name could be read, so that a person knows which one not to run.
      if (p.image.name) out << Shown(*p.image.name) << ", ";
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

// The menu entry a person names: its number as listed, or its name as listed (or as stored);
// -1 when there is none.
int EntryOf(const offline::OfflineImage& image, const std::string& text) {
  const std::size_t count = image.menu ? image.menu->size() : 0;
  int number = 0;
  auto r = std::from_chars(text.data(), text.data() + text.size(), number);
  if (r.ec == std::errc() && r.ptr == text.data() + text.size())
    return number >= 1 && static_cast<std::size_t>(number) <= count ? number - 1 : -1;
  for (std::size_t i = 0; i < count; ++i) {
    const std::string stored = offline::FieldText((*image.menu)[i].name);
    std::string utf8;
    if (EqualsNoCase(Shown(stored), text) || (GbkToUtf8(stored, utf8) && EqualsNoCase(utf8, text)))
      return static_cast<int>(i);
  }
  return -1;
}

// How the window shows the project's chip: the catalogue's zones and ID of its chip (the run names
// the others as the project does).
sim::OfflineRunTelling Telling(const std::string& model, const offline::OfflineImage& image) {
  std::string chip, maker;
  if (!GbkToUtf8(image.chip.value_or(""), chip) || !GbkToUtf8(offline::FieldText(image.info.maker), maker)) return {};
  return WindowTelling(model, chip, maker);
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
  // Read in place: the card is not copied to be read.
  bool read = false;
  unit.ViewState([&](const sim::UnitState& s) { read = sim::ReadStoredProjects(s, request.medium, projects, &why); });
  if (!read) return failed(why);
  if (args.size() == 1) {
    ListProjects(projects, out);
    return kExitDone;
  }
  const std::string asked = Printable(args[1], false);
  if (!IsValidUtf8(args[1])) return failed("the project name is not UTF-8 text: " + asked);
  // Converted as Vaultdesk converts the names it stores, letters GBK lacks included.
  request.project = offline::ImageName(args[1]);
  // A damaged project is found by its name as well, to be said damaged, not missing.
  const sim::StoredProject* project = sim::FindStoredProject(projects, request.project);
  if (!project) return failed("no project named " + asked + " (offline " + args[0] + " lists them)");
  if (!project->damage.empty())
    return failed(asked + " (project " + std::to_string(project->slot + 1) + ") is damaged and is not run: " +
                  project->damage);
  if (args.size() > 2 && (request.entry = EntryOf(project->image, args[2])) < 0)
    return failed("the project's menu has no entry " + Printable(args[2], false) + " (offline " + args[0] +
                  " lists them)");

  // The programmer has no keypad here: a project's password is not asked for.
  if (project->image.password && offline::HasPassword(*project->image.password))
    out << asked << " has a password: the simulated programmer does not ask for it\n";
  sim::OfflineRunTelling telling = Telling(ModelOf(unit), project->image);
  // Each text as the programmer shows it, so that a long run is seen to move.
  telling.show = [&out](const std::string& text) { out << "  " << Shown(text) << std::endl; };
  // The chip work goes to the unit's own chip engine, as the computer's does.
  sim::InstallChipEngine(unit);
  const sim::OfflineRunResult r = sim::RunOfflineProject(unit, request, telling);
  out << asked << ": " << OutcomeText(r.outcome) << (r.detail.empty() ? "" : ": " + Printable(r.detail, false));
  if (r.quantityLeft) out << " (" << Quantity(*r.quantityLeft) << ")";
  out << "\n";
  if (std::string problem = unit.FileProblem(); !problem.empty()) return failed("not saved: " + problem);
  return r.outcome == sim::OfflineOutcome::Passed ? kExitDone : kExitFailed;
}

}  // namespace fb::simtool
