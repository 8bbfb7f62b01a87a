/*
 * Adds a simulated programmer to a state folder, or changes the board answer or the firmware
 * versions of one that is there. UnitCommandUsage judges the words first; RunUnitCommand then
 * indexes and converts them without checking again, so it must run only on words that passed. A
 * change is made through AddUnit or UpdateState, and FileProblem is asked afterwards, so success
 * is reported on out only once no saving problem is known.
 */
#include "tools/fusebay_sim/unit_commands.h"

#include <algorithm>

#include "sim/core/packet.h"
#include "tools/fusebay_sim/sim_tool.h"

namespace fb::simtool {

namespace {

// What the unit text query can carry: the status packet's bytes 8.. less the closing zero.
constexpr std::size_t kLongestSerial = sim::kPacketSize - 9;
// Bounds both the digit check and the answer table; the usage texts spell out 0 to 4 themselves
// and must be changed along with it.
constexpr int kBoards = 5;

// The two comparisons together keep out bytes from 0x80 up whether char is signed (they are
// negative, so below the blank) or unsigned (they are above 0x7F).
bool SerialFits(const std::string& serial) {
  return !serial.empty() && serial.size() <= kLongestSerial &&
         std::all_of(serial.begin(), serial.end(), [](char c) { return c > ' ' && c < 0x7F; });
}

// "1.2" as 12; nullopt for anything else.
std::optional<int> Version(const std::string& text) {
  // The length is tested first, so the three indexed reads stay inside the text; "1.10" and "12"
  // fail here.
  if (text.size() != 3 || text[1] != '.' || text[0] < '0' || text[0] > '9' || text[2] < '0' || text[2] > '9')
    return std::nullopt;
  return (text[0] - '0') * 10 + (text[2] - '0');
}

int AddUnit(sim::Simulator& sim, const std::vector<std::string>& words, std::ostream& out, std::ostream& err) {
  sim::UnitConfig config;
  // As the first unit of a folder Fusebay makes: its socket follows the selected chip.
  config.socketMode = sim::SocketMode::Match;
  if (words.size() > 1) {
    config.unitText = words[1];
    // Only a serial given on the command line is compared with those of the units present; without
    // one, unitText keeps its default and the loop is skipped.
    for (int i = 0; i < sim.UnitCount(); ++i) {
      bool taken = false;
      sim.GetUnit(i).ViewState([&](const sim::UnitState& s) { taken = s.unitText == config.unitText; });
      if (!taken) continue;
      err << "fusebay-sim: unit " << i << " has the serial number " << config.unitText
          << " already (each programmer has its own)\n";
      return kExitFailed;
    }
  }
  std::string why;
  sim::Unit* unit = sim.AddUnit(config, &why);
  if (!unit) {
    // An empty reason after a failed AddUnit is taken to mean that the unit limit was reached.
    if (why.empty()) why = "the folder holds " + std::to_string(sim::kMaxUnits) + " units already";
    err << "fusebay-sim: " << why << "\n";
    return kExitFailed;
  }
  if (std::string problem = unit->FileProblem(); !problem.empty()) {
    err << "fusebay-sim: not saved: " << problem << "\n";
    return kExitFailed;
  }
  const sim::UnitState s = unit->State();
  out << "unit " << unit->Id() << ": " << s.modelName << " plugged in, serial " << s.unitText << "\n";
  return kExitDone;
}

}  // namespace

bool IsUnitCommand(const std::string& command) {
  return command == "add-unit" || command == "board" || command == "firmware";
}

std::optional<std::string> UnitCommandUsage(const std::vector<std::string>& words, bool unitGiven) {
  const std::string& command = words[0];
  const std::size_t n = words.size() - 1;
  if (command == "add-unit") {
    if (unitGiven) return "--unit does not go with add-unit (the new unit takes the next number)";
    if (n > 1) return "add-unit: too many arguments";
    if (n == 1 && !SerialFits(words[1]))
      return "add-unit: a serial number is 1 to " + std::to_string(kLongestSerial) +
             " printable characters without blanks: " + words[1];
    return std::nullopt;
  }
  if (command == "board") {
    if (n != 1) return "board: give the board version, 0 to 4";
    // With kBoards at 5 the first character refused is '5'; the length test also turns away "04".
    if (words[1].size() != 1 || words[1][0] < '0' || words[1][0] >= '0' + kBoards)
      return "board: the board version is 0 to 4, not " + words[1];
    return std::nullopt;
  }
  // Any command word other than the two above lands here, so IsUnitCommand has to have accepted
  // it.
  if (n != 2) return "firmware: give the online and the offline version, as 1.2 1.1";
  // Tests whether there is a value, not the number: "0.0" gives 0 and is accepted.
  for (std::size_t i = 1; i <= 2; ++i)
    if (!Version(words[i])) return "firmware: a version is a digit, a point and a digit (1.2), not " + words[i];
  return std::nullopt;
}

std::array<std::uint8_t, 2> BoardAnswer(int board) {
  // Fusebay reads the first three hexadecimal digits of the two bytes.
  static constexpr std::array<std::uint8_t, 2> kAnswers[kBoards] = {
      {0x02, 0x20}, {0x02, 0x30}, {0x02, 0x00}, {0x02, 0x40}, {0x03, 0x00}};
  // The clamp keeps the index inside the table: 7 gets the answer of board 4, and -1 that of board
  // 0.
  return kAnswers[std::clamp(board, 0, kBoards - 1)];
}

int RunUnitCommand(sim::Simulator& sim, int index, const std::vector<std::string>& words, std::ostream& out,
                   std::ostream& err) {
  // Comes before the index check because a new unit has no use for the index.
  if (words[0] == "add-unit") return AddUnit(sim, words, out, err);
  if (index >= sim.UnitCount()) {
    err << "fusebay-sim: no unit " << index << " (the folder holds units 0 to " << sim.UnitCount() - 1 << ")\n";
    return kExitFailed;
  }
  sim::Unit& unit = sim.GetUnit(index);
  std::string done;
  if (words[0] == "board") {
    const int board = words[1][0] - '0';
    unit.UpdateState([&](sim::UnitState& s) { s.board = BoardAnswer(board); });
    done = "board " + words[1];
  } else {
    // Dereferenced unchecked, as UnitCommandUsage has already parsed both words; "1.2" and "1.1"
    // are stored as 12 and 11.
    const int online = *Version(words[1]), offline = *Version(words[2]);
    unit.UpdateState([&](sim::UnitState& s) {
      s.onlineVersion = online;
      s.offlineVersion = offline;
      s.versionBlock.clear();  // the block tells the versions set here
    });
    done = "firmware " + words[1] + "/" + words[2];
  }
  if (std::string problem = unit.FileProblem(); !problem.empty()) {
    err << "fusebay-sim: not saved: " << problem << "\n";
    return kExitFailed;
  }
  out << "unit " << index << ": " << done << "\n";
  return kExitDone;
}

}  // namespace fb::simtool
