#include "sim/offline/offline_run.h"

#include <algorithm>

#include "protocol/firmware_frames.h"
#include "sim/offline/firmware_port.h"
#include "sim/offline/run_wording.h"
#include "sim/offline/step_runner.h"

namespace fb::sim {

namespace {

// The set-up commands of chip work: the algorithm's code, its parameter block, the power/pin block.
constexpr std::uint8_t kLoadCode = 0x2E, kLoadBlock = 0x2D, kLoadPowerPins = 0x26;
// What a stale transfer may have left on pipe 1 is read off, at most this often.
constexpr int kDrainReads = 64;

struct RunState {
  OfflineRunResult result;
  FirmwarePort port;
  const OfflineRunTelling& telling;
  RunState(Unit& unit, const OfflineRunTelling& t) : port(unit), telling(t) {}
  OfflineRunResult& Stop(OfflineOutcome outcome, std::string detail) {
    result.outcome = outcome;
    result.detail = std::move(detail);
    return result;
  }
  void Show(std::string text) {
    if (telling.show) telling.show(text);
    result.display.push_back(std::move(text));
  }
};

constexpr const char* kNotModelled = "the simulated programmer does not model ";

// The programmer starts in step: its status queue and pipe 1 emptied, as a resync leaves them.
bool Resync(FirmwarePort& port) {
  Packet packet{}, status{};
  packet[1] = kCommandMark;
  packet[2] = kResyncCommand;
  if (!port.Command(packet, status)) return false;
  std::uint8_t sink[kPacketSize];
  for (int i = 0; i < kDrainReads && port.Pull(sink); ++i) {
  }
  return true;
}

// The set-up the host would send before chip work, from the project's records. An algorithm
// the simulation has no model of cannot run any step; one it has is given back in algorithm.
StepReport SetUp(FirmwarePort& port, const offline::OfflineImage& image, const RunWording& wording,
                 Descriptor& algorithm) {
  auto failed = [&](RunPhrase why) { return StepReport{StepOutcome::Failed, wording.Say(why)}; };
  if (!image.algorithm || image.algorithm->empty()) return failed(RunPhrase::NoAlgorithm);
  Packet status{};
  auto load = [&](std::uint8_t code, const std::vector<std::uint8_t>& bytes) {
    const frames::CommandPacket packet = frames::DataCommand(code, frames::kDataOut, static_cast<std::uint32_t>(bytes.size()));
    return port.CommandWithData(packet, bytes, status) && status[2] == kStatusDone;
  };
  if (!load(kLoadCode, *image.algorithm)) return failed(RunPhrase::AlgorithmNotTaken);
  const std::string_view code(reinterpret_cast<const char*>(image.algorithm->data()), image.algorithm->size());
  if (!port.NotModelled().empty() || !ParseDescriptor(code, algorithm))
    return {StepOutcome::CannotRun, "the project's algorithm (the demonstration projects carry stand-ins)"};
  if (image.parameters && !load(kLoadBlock, *image.parameters)) return failed(RunPhrase::ParametersNotTaken);
  if (image.powerPins && !image.powerPins->empty()) {
    const std::vector<std::uint8_t>& block = image.powerPins->front();
    if (block.size() + 1 > kPacketSize - 8u) return failed(RunPhrase::PowerPinsTooLong);
    Packet packet{};
    packet[1] = kCommandMark;
    packet[2] = kLoadPowerPins;
    packet[6] = static_cast<std::uint8_t>(block.size() + 1);  // the block and its closing zero
    std::copy(block.begin(), block.end(), packet.begin() + 8);
    if (!port.Command(packet, status) || status[2] != kStatusDone) return failed(RunPhrase::PowerPinsNotTaken);
  }
  return {};
}

// A failure said as the window says it when the programmer finds the cause at its socket: a
// supply tripped by over-current, or no chip there (the chip's own answers say no more).
std::string SocketCause(FirmwarePort& port, const RunWording& wording) {
  static constexpr const char* kSupplies[] = {"", "(1).", "(2).", "(1+2)."};
  if (const int tripped = port.TrippedSupplies()) return wording.Msg(S_elOvercurrent1) + kSupplies[tripped & 3];
  if (!port.ChipSeated()) return wording.Msg(S_elNoChip);
  return {};
}

// After a failure the chip is powered off with the project's own power-off frame.
void PowerOff(FirmwarePort& port, const offline::OfflineImage& image) {
  if (!image.powerOff) return;
  std::vector<std::uint8_t> frame(image.powerOff->begin(), image.powerOff->end()), reply;
  frame.push_back(FrameCheck(frame));
  (void)port.Frame(frame, reply);
}

// Offline work ends: the chip unpowered, nothing of the run's set-up taken for the host's.
void LeaveOffline(Unit& unit) {
  unit.UpdateState([](UnitState& s) {
    s.algorithmPresent = false;
    s.algorithmCode.clear();
    s.blockLoad.clear();
    s.powerPinBlock.clear();
    s.chipParams.clear();
    s.chipPowered = false;
  });
}

}  // namespace

OfflineRunResult RunOfflineProject(Unit& unit, const OfflineRunRequest& request, const OfflineRunTelling& telling) {
  // The programmer runs the project on its own: its state is written once, when the run ends.
  Unit::Batch batch(unit);
  RunState run(unit, telling);
  std::vector<StoredProject> projects;
  std::string why;
  if (!ReadStoredProjects(unit.State(), request.medium, projects, &why)) return run.Stop(OfflineOutcome::NotFound, why);
  const StoredProject* found = FindStoredProject(projects, request.project);
  if (found && !found->damage.empty())
    return run.Stop(OfflineOutcome::NotFound, "the project " + request.project + " is damaged: " + found->damage);
  if (!found) {
    const bool anyDamaged = std::any_of(projects.begin(), projects.end(),
                                        [](const StoredProject& p) { return !p.damage.empty(); });
    return run.Stop(OfflineOutcome::NotFound, "no project named " + request.project + " on the medium" +
                                                  (anyDamaged ? " (one or more projects there are damaged)" : ""));
  }
  const StoredProject& project = *found;
  const offline::OfflineImage& image = project.image;
  const std::vector<offline::MenuEntry> none;
  const std::vector<offline::MenuEntry>& menu = image.menu ? *image.menu : none;
  if (request.entry < 0 || static_cast<std::size_t>(request.entry) >= menu.size())
    return run.Stop(OfflineOutcome::NotFound, "the project's menu has no entry " + std::to_string(request.entry));
  const offline::MenuEntry& entry = menu[static_cast<std::size_t>(request.entry)];
  const bool counted = entry.kind != offline::kMenuSingle && project.quantity != offline::kNoQuantityLimit;
  if (counted) run.result.quantityLeft = project.quantity;
  if (counted && project.quantity == 0) return run.Stop(OfflineOutcome::Refused, "the project's quantity is used up");

  const RunWording wording(RunWording::MadeInChinese(image));
  if (!run.port.Open() || !Resync(run.port)) return run.Stop(OfflineOutcome::Failed, wording.Say(RunPhrase::NoAnswer));
  Descriptor algorithm;
  if (const StepReport setUp = SetUp(run.port, image, wording, algorithm); setUp.outcome != StepOutcome::Done) {
    LeaveOffline(unit);
    if (setUp.outcome == StepOutcome::CannotRun) return run.Stop(OfflineOutcome::CannotRun, kNotModelled + setUp.detail);
    return run.Stop(OfflineOutcome::Failed, setUp.detail);
  }
  const std::vector<offline::ZoneEntry> noZones;
  StepRunner steps(run.port, image.zones ? *image.zones : noZones, telling.zones, wording, algorithm, telling.expectedId);
  for (std::size_t i = 0; i < entry.sections.size(); ++i) {
    const offline::OperationSection& section = entry.sections[i];
    run.Show(offline::FieldText(section.busyText));
    for (std::size_t j = 0; j < section.steps.size(); ++j) {
      const StepReport report = steps.Run(section.steps[j]);
      if (report.outcome == StepOutcome::Done) continue;
      // A step the simulation does not model says nothing of the chip: no error text.
      const bool modelled = report.outcome != StepOutcome::CannotRun;
      if (modelled) run.Show(offline::FieldText(section.errorText));
      run.result.section = static_cast<int>(i);
      run.result.step = static_cast<int>(j);
      const std::string cause = modelled ? SocketCause(run.port, wording) : std::string();
      PowerOff(run.port, image);
      LeaveOffline(unit);
      const std::string sectionNo = std::to_string(i + 1), stepNo = std::to_string(j + 1);
      if (!modelled)
        return run.Stop(OfflineOutcome::CannotRun,
                        "section " + sectionNo + ", step " + stepNo + ": " + kNotModelled + report.detail);
      return run.Stop(OfflineOutcome::Failed,
                      wording.Say(RunPhrase::Where, {sectionNo, stepNo}) + (cause.empty() ? report.detail : cause));
    }
    run.Show(offline::FieldText(section.doneText));
  }
  LeaveOffline(unit);
  if (counted) {
    const auto left = static_cast<std::uint16_t>(project.quantity - 1);
    unit.UpdateState([&](UnitState& s) { WriteStoredQuantity(s, request.medium, project.slot, left); });
    run.result.quantityLeft = left;
  }
  return run.Stop(OfflineOutcome::Passed, {});
}

}  // namespace fb::sim
