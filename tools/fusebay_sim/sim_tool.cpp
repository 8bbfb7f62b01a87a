/*
 * Runs one command line against the simulated programmers saved in a state folder. Parse sorts the
 * arguments into a CommandLine; Run checks the command word, opens the folder as a Simulator and
 * acts on a unit through ViewState, UpdateState and ArmFaults. A unit's condition lives in two
 * places, its UnitState and its Faults, so fault, list and clear-faults deal with both. Wrong
 * usage is thrown as UsageError from whatever depth finds it and becomes exit code 2 in
 * RunSimTool, while other failures are written to err and give exit code 1. A command that changes
 * the unit is confirmed on out after the unit was asked whether its file could be written.
 */
#include "tools/fusebay_sim/sim_tool.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <new>
#include <optional>
#include <sstream>

#include "base/clock.h"
#include "base/messages.h"
#include "base/paths.h"
#include "fusebay/link/firmware_updater.h"
#include "platform/linkvane/linkvane_settings.h"
#include "sim/core/packet.h"
#include "sim/core/simulator.h"
#include "tools/fusebay_sim/offline_command.h"
#include "tools/fusebay_sim/socket_data.h"
#include "tools/fusebay_sim/unit_commands.h"

namespace fb::simtool {

namespace {

// A command described here must also be known to Run, through kCommands or IsUnitCommand, or it is
// refused as unknown. The offline command has its text in its own header, and Usage() appends it.
constexpr const char* kUsage =
    "usage: fusebay-sim [--state FOLDER] [--unit N] COMMAND [ARGUMENTS]\n"
    "\n"
    "An argument after -- is no option, also when it starts with - (a project's name).\n"
    "Works on the simulated programmers that Fusebay keeps in FOLDER (--sim-state FOLDER). Without\n"
    "--state: the folder Fusebay and Vaultdesk use when started without --sim-state,\n"
    "$XDG_STATE_HOME/fusebay/sim-state, else ~/.local/state/fusebay/sim-state. N picks the unit\n"
    "(0 to 3, as list shows them; 0 when not given).\n"
    "\n"
    "commands:\n"
    "  list                                  units, model, firmware, socket, pins, faults\n"
    "  insert CHIP [--maker MAKER] [--from FILE.hex|FILE.bin [--zone N]]...\n"
    "                                        a blank chip of the catalogue, or one holding the files\n"
    "                                        (each --zone names the zone of the --from before it)\n"
    "  remove                                empties the socket\n"
    "  dump [--zone N] [-o FILE.hex|FILE.bin]  the chip's zone (Intel HEX to the terminal); a .bin\n"
    "                                        holds the zone alone, from its first byte\n"
    "  fault NAME [ARGUMENTS]                injects a fault:\n"
    "      poor-contact PIN[,PIN...]         those chip pins do not touch\n"
    "      no-chip                           the socket looks empty (the chip is kept)\n"
    "      unplug [N]                        the programmer is pulled out at the N-th transfer\n"
    "      refuse [COMMAND] [TIMES]          the programmer refuses the command (any: all)\n"
    "      block-failure N [TIMES]           old-protocol blocks fail from the N-th on\n"
    "      transfer-failure N [TIMES]        bulk transfers fail from the N-th on\n"
    "      over-current                      supply 1 trips: no power-on, chip work stops\n"
    "  clear-faults                          every fault off, the programmer plugged in\n"
    "  mode match|fixed                      match: selecting a chip type seats a blank one\n"
    "  card in|out                           a CF card in the programmer's slot, or none\n"
    "  add-unit [SERIAL]                     plugs in another programmer (a Briskcut 3300U), with\n"
    "                                        its own serial number (the next free one if not given)\n"
    "  board 0|1|2|3|4                       the board version the programmer reports (0 as made)\n"
    "  firmware ONLINE OFFLINE               the firmware versions it reports, as 1.2 1.1 (until\n"
    "                                        an update writes others)\n";

// The commands with a file of their own, after the others in the usage.
std::string Usage() { return std::string(kUsage) + kOfflineUsage; }

// A file insert --from puts into a zone of the chip.
struct ZoneFile {
  std::filesystem::path file;
  std::optional<int> zone;  // zone 0 when not given
};

// What Parse makes of the arguments. unit stays empty when --unit is absent, because the unit
// commands are told whether it was given, while the other commands read an absent one as unit 0.
struct CommandLine {
  std::filesystem::path folder;
  std::optional<int> unit, zone;  // zone: of dump
  std::string maker;
  std::vector<ZoneFile> from;
  std::filesystem::path output;
  std::vector<std::string> words;  // the command and its arguments
};

// Carries the message for a wrongly written command up to RunSimTool. It does not derive from
// std::exception, so a handler for that type would let it pass.
class UsageError {
 public:
  explicit UsageError(std::string text) : text(std::move(text)) {}
  std::string text;
};

// Decimal, or hexadecimal after 0x.
std::optional<long long> Number(std::string_view text) {
  int base = 10;
  // from_chars takes no 0x prefix, so the prefix chooses the base and is cut off first: "0x1F" is
  // read as "1F" in base 16 and gives 31.
  if (text.starts_with("0x") || text.starts_with("0X")) {
    base = 16;
    text.remove_prefix(2);
  }
  long long v = 0;
  auto r = std::from_chars(text.data(), text.data() + text.size(), v, base);
  // The whole text must be the number: "12a" stops at the a, short of the end, and gives nothing.
  // A bare "0x" is empty by now and fails as well, as does a number too large for long long.
  if (text.empty() || r.ec != std::errc() || r.ptr != text.data() + text.size()) return std::nullopt;
  return v;
}

// Both limits must fit an int, since the result is narrowed after the range check. A text that is
// no number and a number out of range get the same message, with what naming the argument.
int NumberIn(const std::string& text, long long low, long long high, const std::string& what) {
  auto v = Number(text);
  if (!v || *v < low || *v > high)
    throw UsageError(what + " must be a number from " + std::to_string(low) + " to " + std::to_string(high) +
                     ": " + text);
  return static_cast<int>(*v);
}

// Each --zone goes with the --from before it; one given before any --from goes with the first
// (or is dump's). Two zones for one file, or two files for one zone, are refused rather than one
// of them dropped.
void PairZonesWithFiles(CommandLine& c, std::optional<int> leading) {
  if (leading && !c.from.empty()) {
    if (c.from.front().zone) throw UsageError("--zone is given twice for " + c.from.front().file.string());
    c.from.front().zone = leading;
  } else {
    c.zone = leading;
  }
  // A file without a zone counts as zone 0 here because Run loads it there. So "--from a.hex
  // --from b.hex" is refused, and so is "--from a.hex --from b.hex --zone 0".
  for (std::size_t i = 0; i < c.from.size(); ++i)
    for (std::size_t j = 0; j < i; ++j)
      if (c.from[i].zone.value_or(0) == c.from[j].zone.value_or(0))
        throw UsageError("two files for zone " + std::to_string(c.from[i].zone.value_or(0)) + ": " +
                         c.from[j].file.string() + " and " + c.from[i].file.string());
}

// One pass sorts options from words. Which options suit the command is checked after the loop, as
// the command word may come after them: "--zone 1 dump" and "dump --zone 1" mean the same.
CommandLine Parse(const std::vector<std::string>& args) {
  CommandLine c;
  c.folder = DefaultStateFolder();
  std::optional<int> leadingZone;
  bool optionsEnded = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // After "--" every argument is a word, one that starts with "-" (a project's name) too.
    if (optionsEnded) {
      c.words.push_back(a);
      continue;
    }
    if (a == "--") {
      optionsEnded = true;
      continue;
    }
    // Takes the argument after the option and moves i onto it, so the loop does not see it again.
    // The value is taken as it stands, also when it starts with "-". The returned reference points
    // into args.
    auto value = [&]() -> const std::string& {
      if (i + 1 >= args.size()) throw UsageError(a + " needs a value");
      return args[++i];
    };
    // Help drops the words collected so far and returns ahead of the checks below, so it works
    // beside options that do not fit the command. A wrong option standing before it is still
    // reported first.
    if (a == "-h" || a == "--help") {
      c.words = {"help"};
      return c;
    }
    if (a == "--zone") {
      const int zone = NumberIn(value(), 0, sim::kSocketZones - 1, "--zone");
      // Picks where the number belongs: with the latest --from, or in leadingZone while no file
      // was named. The slot being filled already is what reveals a second --zone.
      std::optional<int>& slot = c.from.empty() ? leadingZone : c.from.back().zone;
      if (slot)
        throw UsageError(c.from.empty() ? std::string("--zone is given twice")
                                        : "--zone is given twice for " + c.from.back().file.string());
      slot = zone;
      continue;
    }
    // The order of this chain matters: the named options come first, then anything else with a
    // leading "-" is refused unless it reads as a number. So "-5" becomes a word and fails later
    // with the range message of its command, and a lone "-" is a word too.
    if (a == "--state") c.folder = value();
    else if (a == "--unit") c.unit = NumberIn(value(), 0, sim::kMaxUnits - 1, "--unit");
    else if (a == "--maker") c.maker = value();
    else if (a == "--from") c.from.push_back({value(), std::nullopt});
    else if (a == "-o") c.output = value();
    else if (a.size() > 1 && a[0] == '-' && !Number(a)) throw UsageError("unknown option " + a);
    else c.words.push_back(a);
  }
  // Must come before the first word is read as the command below.
  if (c.words.empty()) throw UsageError("no command given");
  // Has to run before the --zone check at the end: it moves a leading zone to the first file, and
  // what stays in c.zone is meant for dump. "insert CHIP --zone 1" without --from leaves it set
  // and is refused.
  PairZonesWithFiles(c, leadingZone);
  const std::string& command = c.words[0];
  auto allow = [&](bool ok, const char* option) {
    if (!ok) throw UsageError(std::string(option) + " does not go with " + command);
  };
  allow(command == "insert" || c.maker.empty(), "--maker");
  allow(command == "insert" || c.from.empty(), "--from");
  allow(command == "dump" || c.output.empty(), "-o");
  if (c.zone && command != "dump") throw UsageError("--zone goes with dump, or with insert --from");
  return c;
}

// Counts the words after the command itself, so "card in" has one. Run calls this before it reads
// c.words[1], which would otherwise be out of range.
void Arguments(const CommandLine& c, std::size_t least, std::size_t most) {
  const std::size_t n = c.words.size() - 1;
  if (n < least || n > most)
    throw UsageError(c.words[0] + (n < least ? ": too few arguments" : ": too many arguments"));
}

// A version is kept as two decimal digits in one number: 12 gives 12 / 10 % 10 = 1 and 12 % 10 =
// 2, shown as "1.2". Higher digits are dropped.
std::string Version(int v) { return std::to_string(v / 10 % 10) + "." + std::to_string(v % 10); }

std::string HexBytes(const std::vector<std::uint8_t>& bytes) {
  std::string text;
  // Room for the space, two digits and the terminator, which is the longest piece written per
  // byte.
  char b[4];
  for (std::uint8_t x : bytes) {
    std::snprintf(b, sizeof b, "%s%02X", text.empty() ? "" : " ", x);
    text += b;
  }
  return text;
}

// The numbers 5 and 12 give "5,12", the form in which PinList takes pins.
std::string JoinNumbers(const std::vector<int>& numbers) {
  std::string text;
  for (int n : numbers) text += (text.empty() ? "" : ",") + std::to_string(n);
  return text;
}

// The tail of a fault's text: a negative count means without end, 1 adds nothing as the text
// already names the one block or transfer, and 3 with "blocks" gives ", 3 blocks".
std::string Times(int times, const char* unit) {
  if (times < 0) return " and every one after";
  if (times == 1) return "";
  return ", " + std::to_string(times) + " " + unit;
}

// Describes the faults in force, one text each, for both list and the confirmation of fault. Poor
// contact and over-current come from the unit's state, the others from its Faults, so both must be
// passed.
std::vector<std::string> FaultTexts(const sim::UnitState& s, const sim::Faults& f) {
  std::vector<std::string> texts;
  if (f.noChip) texts.push_back("no chip");
  if (!s.pins.lifted.empty()) texts.push_back("poor contact on pins " + JoinNumbers(s.pins.lifted));
  if (f.unplugAtTransfer > 0) texts.push_back("unplug at transfer " + std::to_string(f.unplugAtTransfer));
  if (f.override.count > 0) {
    char code[8];
    // The mask keeps the code to two hex digits, so the text fits the buffer. For a negative code,
    // which stands for any command, this text is made but not used.
    std::snprintf(code, sizeof code, "0x%02X", f.override.code & 0xFF);
    texts.push_back(std::string("refuse ") + (f.override.code < 0 ? "any command" : std::string("command ") + code) +
                    (f.override.count == 1 ? " once" : " " + std::to_string(f.override.count) + " times"));
  }
  if (f.blockFailure.atBlock > 0)
    texts.push_back("block failure at block " + std::to_string(f.blockFailure.atBlock) +
                    Times(f.blockFailure.times, "blocks"));
  if (f.bulkFailure.atTransfer > 0)
    texts.push_back("transfer failure at transfer " + std::to_string(f.bulkFailure.atTransfer) +
                    Times(f.bulkFailure.times, "transfers"));
  if (s.overcurrent) texts.push_back("over-current");
  // What tests arm beyond the tool's own faults.
  sim::Faults known;
  // Copies the fields described above into a blank Faults and compares the whole. A new fault of
  // this tool kept in Faults needs its field copied here too, or it is listed as set by a test.
  known.noChip = f.noChip;
  known.unplugAtTransfer = f.unplugAtTransfer;
  known.override = f.override;
  known.blockFailure = f.blockFailure;
  known.bulkFailure = f.bulkFailure;
  if (!(known == f)) texts.push_back("other faults set by a test");
  return texts;
}

void ListUnit(int i, const sim::UnitState& s, const sim::Faults& f, bool plugged, std::ostream& out) {
  out << "unit " << i << ": " << s.modelName << ", serial " << (s.unitText.empty() ? "none" : s.unitText)
      << ", firmware " << Version(s.onlineVersion) << "/" << Version(s.offlineVersion) << ", board "
      << BoardVersionOf(s.board[0], s.board[1]) << ", " << (plugged ? "plugged in" : "unplugged")
      << ", socket mode " << (s.socketMode == sim::SocketMode::Match ? "match" : "fixed") << "\n";
  const sim::SocketState& chip = s.socket;
  if (!chip.inserted) {
    out << "  socket: empty\n";
  } else {
    out << "  socket: " << (chip.name.empty() ? std::string("a chip") : chip.name) << " ("
        << (chip.family.empty() ? std::string("unknown family") : chip.family) << ", "
        << (chip.id.empty() ? std::string("no ID") : "ID " + HexBytes(chip.id)) << "), "
        << (chip.protect ? "locked" : "not locked") << "\n";
    // Absent zones are skipped without renumbering, so the numbers shown are the ones --zone
    // takes.
    for (int k = 0; k < sim::kSocketZones; ++k) {
      const sim::SocketZone& z = chip.zones[static_cast<std::size_t>(k)];
      if (!z.present) continue;
      char line[128];
      std::snprintf(line, sizeof line, "  zone %d: %u bytes from 0x%X, %s cells, blank %X\n", k,
                    z.memory.Size(), z.begin, z.memory.WordCells() ? "word" : "byte", z.memory.Blank());
      out << line;
    }
  }
  // The count of chip pins decides whether a chip is seated at all: at 0 the raised rows are not
  // mentioned, while extra contacts and measurements are added in either case.
  std::string pins = s.pins.chipPins > 0 ? std::to_string(s.pins.chipPins) + "-pin chip seated" : "nothing seated";
  if (s.pins.chipPins > 0 && s.pins.rowsUp) pins += " " + std::to_string(s.pins.rowsUp) + " rows up";
  if (!s.pins.extraContacts.empty()) pins += ", socket pins " + JoinNumbers(s.pins.extraContacts) + " touched besides";
  if (s.pins.pullUp || s.pins.pullDown) pins += ", measurements set by a test";
  out << "  pins: " << pins << "\n";
  const auto faults = FaultTexts(s, f);
  std::string text;
  for (const auto& t : faults) text += (text.empty() ? "" : "; ") + t;
  out << "  faults: " << (text.empty() ? "none" : text) << "\n";
}

void List(sim::Simulator& sim, std::ostream& out) {
  for (int i = 0; i < sim.UnitCount(); ++i) {
    sim::Unit& unit = sim.GetUnit(i);
    // Faults and plug state are fetched before the view, so the callback below has no need to call
    // the unit again.
    const sim::Faults f = unit.CurrentFaults();
    const bool plugged = unit.Plugged();
    // Looked at in place: a large chip or card is not copied to be listed.
    unit.ViewState([&](const sim::UnitState& s) { ListUnit(i, s, f, plugged, out); });
  }
}

// "a,b,c" of chip pins, each 1..48.
std::vector<int> PinList(const std::string& text) {
  std::vector<int> pins;
  std::size_t start = 0;
  // The end position is included so that an empty item is looked at, not passed over: "5," leaves
  // an empty text after the comma, and NumberIn refuses it. "5,,12" and an empty list fail the
  // same way.
  while (start <= text.size()) {
    auto comma = text.find(',', start);
    std::string item = text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
    pins.push_back(NumberIn(item, 1, sim::kSocketPositions, "a pin"));
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return pins;
}

// Arms the named fault.
void Fault(const CommandLine& c, sim::Unit& unit) {
  if (c.words.size() < 2) throw UsageError("fault: which one? (see fusebay-sim help)");
  const std::string& name = c.words[1];
  const std::size_t extra = c.words.size() - 2;
  // Argument 0 is c.words[2], behind "fault" and the name. There is no bounds check here, so each
  // branch compares extra before it calls arg.
  auto arg = [&](std::size_t i) -> const std::string& { return c.words[2 + i]; };
  auto most = [&](std::size_t n) {
    if (extra > n) throw UsageError("fault " + name + ": too many arguments");
  };
  if (name == "poor-contact") {
    if (extra != 1) throw UsageError("fault poor-contact: give the chip pins, as 5,12");
    std::vector<int> pins = PinList(arg(0));
    // Stays 0 when no chip is seated, and then the pins are held to the socket's size alone. With
    // a 28-pin chip seated, pin 30 is refused.
    int chipPins = 0;
    unit.ViewState([&](const sim::UnitState& s) { chipPins = s.pins.chipPins; });
    for (int p : pins)
      if (chipPins > 0 && p > chipPins)
        throw UsageError("the seated chip has " + std::to_string(chipPins) + " pins: no pin " + std::to_string(p));
    // Reached after each pin has passed, so a refused list changes nothing. The new list replaces
    // the earlier one and does not add to it.
    unit.UpdateState([&](sim::UnitState& s) { s.pins.lifted = pins; });
    return;
  }
  if (name == "no-chip") {
    most(0);
    unit.ArmFaults([](sim::Faults& f) { f.noChip = true; });
    return;
  }
  if (name == "unplug") {
    most(1);
    int at = extra ? NumberIn(arg(0), 1, 1000000, "the transfer") : 1;
    unit.ArmFaults([&](sim::Faults& f) { f.unplugAtTransfer = at; });
    return;
  }
  if (name == "refuse") {
    most(2);
    // -1 stands for any command, which is also the meaning when no command is given. "refuse"
    // alone refuses the next one once, "refuse any 3" gives -1 and 3, and "refuse 0x0D" gives 13
    // and once.
    int code = extra > 0 && arg(0) != "any" ? NumberIn(arg(0), 0, 0xFF, "the command") : -1;
    int times = extra > 1 ? NumberIn(arg(1), 1, 1000000, "the times") : 1;
    unit.ArmFaults([&](sim::Faults& f) { f.override = {code, sim::kStatusRefused, times}; });
    return;
  }
  if (name == "block-failure" || name == "transfer-failure") {
    if (extra < 1) throw UsageError("fault " + name + ": from which one? (N)");
    most(2);
    int at = NumberIn(arg(0), 1, 1000000, "N");
    // Without TIMES the failure has no end, written as -1, which Times turns into "and every one
    // after". This differs from refuse, where leaving it out means once.
    int times = extra > 1 ? NumberIn(arg(1), 1, 1000000, "the times") : -1;
    if (name == "block-failure") {
      unit.ArmFaults([&](sim::Faults& f) {
        // Reset first so that no field of an earlier block failure survives beside the two set
        // here.
        f.blockFailure = {};
        f.blockFailure.atBlock = at;
        f.blockFailure.times = times;
      });
      return;
    }
    unit.ArmFaults([&](sim::Faults& f) { f.bulkFailure = {at, times, 0}; });
    return;
  }
  if (name == "over-current") {
    most(0);
    // Over-current is part of the unit's state and not of Faults, which is why clear-faults has to
    // reset it separately.
    unit.UpdateState([](sim::UnitState& s) { s.overcurrent = 1; });
    return;
  }
  throw UsageError("no fault named " + name + " (see fusebay-sim help)");
}

// Goes from cheap checks to real work: the command word and its fixed arguments, then the folder,
// then the simulator, then the command. The arguments of fault and the contents of insert's files
// are examined later, once the unit is at hand.
int Run(const CommandLine& c, std::ostream& out, std::ostream& err) {
  const std::string& command = c.words[0];
  // Answered before the folder is looked at, so help works where no state exists yet.
  if (command == "help") {
    out << Usage();
    return kExitDone;
  }
  // The commands carried out below, apart from help, which has returned already. Unit commands are
  // recognised by IsUnitCommand instead.
  static const char* const kCommands[] = {"list", "insert", "remove", "dump", "fault", "clear-faults", "mode", "card",
                                          "offline"};
  if (std::find(std::begin(kCommands), std::end(kCommands), command) == std::end(kCommands) && !IsUnitCommand(command))
    throw UsageError("unknown command " + command);
  // The unit commands check their own words. They are told whether --unit was given, since the
  // plain number would not show a default 0 from a typed one.
  if (IsUnitCommand(command))
    if (auto wrong = UnitCommandUsage(c.words, c.unit.has_value())) throw UsageError(*wrong);
  if (command == "list" || command == "remove" || command == "clear-faults") Arguments(c, 0, 0);
  if (command == "insert" || command == "mode" || command == "card") Arguments(c, 1, 1);
  if (command == "dump") Arguments(c, 0, 0);
  if (command == "mode" && c.words[1] != "match" && c.words[1] != "fixed")
    throw UsageError("mode: match or fixed, not " + c.words[1]);
  if (command == "card" && c.words[1] != "in" && c.words[1] != "out")
    throw UsageError("card: in or out, not " + c.words[1]);
  if (command == "offline") {
    // The count comes first because the next line reads c.words[1]. The most allowed is medium,
    // project and entry.
    Arguments(c, 1, 3);
    if (c.words[1] != "flash" && c.words[1] != "cf") throw UsageError("offline: flash or cf, not " + c.words[1]);
  }

  // The folder must be one Fusebay made: the tool never starts a programmer of its own.
  std::error_code ec;
  // The default folder is Fusebay's without any option.
  const std::string startFusebay =
      c.folder == DefaultStateFolder() ? "start Fusebay" : "start Fusebay with --sim-state " + c.folder.string();
  // With ec passed, a folder that cannot be examined is answered as no folder and does not throw.
  if (!std::filesystem::is_directory(c.folder, ec)) {
    err << "fusebay-sim: " << c.folder.string() << ": no such folder (" << startFusebay << " first, or give --state)\n";
    return kExitFailed;
  }
  // symlink_status looks at the link itself, so a unit0.state that is a link counts as present
  // even if its target is gone.
  if (!std::filesystem::exists(std::filesystem::symlink_status(c.folder / "unit0.state", ec))) {
    err << "fusebay-sim: " << c.folder.string() << " holds no simulated programmer (" << startFusebay << " first)\n";
    return kExitFailed;
  }
  // An optional so that the simulator can be built inside the try block and still live through the
  // rest of the function.
  std::optional<sim::Simulator> sim;
  try {
    sim.emplace(SystemClock::Instance(), c.folder);
  } catch (const std::filesystem::filesystem_error& e) {
    err << "fusebay-sim: " << e.what() << "\n";
    return kExitFailed;
  }
  // Handled before a unit is picked, as it goes through all of them.
  if (command == "list") {
    List(*sim, out);
    return kExitDone;
  }
  // Unit commands get the whole simulator and not a single unit, so they branch off before one is
  // fetched.
  if (IsUnitCommand(command)) return RunUnitCommand(*sim, c.unit.value_or(0), c.words, out, err);
  const int index = c.unit.value_or(0);
  // Units are numbered from 0: with two units, index 2 is refused and the message says units 0 to
  // 1.
  if (index >= sim->UnitCount()) {
    err << "fusebay-sim: no unit " << index << " (the folder holds units 0 to " << sim->UnitCount() - 1 << ")\n";
    return kExitFailed;
  }
  sim::Unit& unit = sim->GetUnit(index);
  // The command's own words go without "offline" in front, so OfflineCommand sees the medium as
  // its first argument. It writes its own results and checks the saving itself, hence the direct
  // return.
  if (command == "offline") return OfflineCommand(unit, {c.words.begin() + 1, c.words.end()}, out, err);
  const std::string name = "unit " + std::to_string(index) + ": ";
  std::string error;
  auto failed = [&](const std::string& why) {
    err << "fusebay-sim: " << why << "\n";
    return kExitFailed;
  };
  std::string done;
  if (command == "insert") {
    // The chip is put together in a state of its own and moved to the unit when the catalogue and
    // every file have succeeded. A bad second file therefore leaves the old chip seated.
    sim::UnitState chip;
    if (!FindCatalogChip(ModelOf(unit), c.words[1], c.maker, chip, &error)) return failed(error);
    std::string loaded;
    for (const ZoneFile& f : c.from) {
      const int zone = f.zone.value_or(0);
      if (!LoadZoneFromFile(chip.socket, zone, f.file, &error)) return failed(error);
      loaded += ", zone " + std::to_string(zone) + " from " + f.file.string();
    }
    // Socket and pins are replaced together, as the pins describe the seated chip; poor contact
    // set for the former chip goes with it. A no-chip fault is kept in Faults and stays armed.
    unit.UpdateState([&](sim::UnitState& s) {
      s.socket = chip.socket;
      s.pins = chip.pins;
    });
    done = chip.socket.name + " seated" + (c.from.empty() ? std::string(", blank") : loaded);
  } else if (command == "remove") {
    unit.UpdateState([](sim::UnitState& s) {
      s.socket = {};
      s.pins = {};
    });
    done = "socket emptied";
  } else if (command == "dump") {
    // The chip alone, not the whole unit with its card and flash.
    sim::SocketState socket;
    // A copy of the socket, so that writing the file happens outside the view of the unit's state.
    unit.ViewState([&](const sim::UnitState& s) { socket = s.socket; });
    if (!DumpZone(socket, c.zone.value_or(0), c.output, out, &error)) return failed(error);
    // Returns without the confirmation line, which would otherwise end up behind the HEX text on
    // the same stream.
    if (c.output.empty()) return kExitDone;
    done = "zone " + std::to_string(c.zone.value_or(0)) + " written to " + c.output.string();
  } else if (command == "fault") {
    Fault(c, unit);
    std::string armed;
    // Read back after arming, so the line names all faults now in force, those of earlier commands
    // included.
    const sim::Faults faults = unit.CurrentFaults();
    unit.ViewState([&](const sim::UnitState& s) {
      for (const auto& t : FaultTexts(s, faults)) armed += (armed.empty() ? "" : "; ") + t;
    });
    done = "faults: " + armed;
  } else if (command == "clear-faults") {
    // Clears the whole structure, faults armed by a test included. The faults kept in the unit's
    // state need the update below.
    unit.ArmFaults([](sim::Faults& f) { f = {}; });
    // Resets the contact faults one by one, because pins also holds the seated chip's pin count
    // and raised rows, which have to stay.
    unit.UpdateState([](sim::UnitState& s) {
      s.overcurrent = 0;
      s.pins.lifted.clear();
      s.pins.extraContacts.clear();
      s.pins.pullUp.reset();
      s.pins.pullDown.reset();
    });
    if (!unit.Plugged()) unit.Replug();
    done = "faults cleared";
  } else if (command == "mode") {
    const bool match = c.words[1] == "match";
    unit.UpdateState([&](sim::UnitState& s) { s.socketMode = match ? sim::SocketMode::Match : sim::SocketMode::Fixed; });
    done = "socket mode " + c.words[1];
  } else if (command == "card") {
    const bool in = c.words[1] == "in";
    unit.UpdateState([&](sim::UnitState& s) { s.cfPresent = in; });
    done = in ? "CF card inserted" : "CF card taken out";
  }
  // Asked after the change was made: if the state file could not be written, the command reports
  // failure in place of the confirmation.
  if (std::string problem = unit.FileProblem(); !problem.empty()) return failed("not saved: " + problem);
  out << name << done << "\n";
  return kExitDone;
}

}  // namespace

std::filesystem::path DefaultStateFolder() { return linkvane::DefaultSimStateFolder(); }

int RunSimTool(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  // The tool speaks English (an offline run says what the programmer found in the project's
  // language).
  static const bool english = [] {
    // Loaded on the first call and kept for the process, however often RunSimTool is called. The
    // result is dropped on purpose: a missing language file does not stop the tool.
    const auto file = ExistingProgramPath("Lang\\ENU.lng");
    return file && LoadLanguageFile(*file);
  }();
  static_cast<void>(english);
  try {
    // Parse runs inside the try block because it throws UsageError as well as Run.
    return Run(Parse(args), out, err);
  } catch (const UsageError& e) {
    err << "fusebay-sim: " << e.text << "\n" << "(fusebay-sim help lists the commands)\n";
    return kExitUsage;
  } catch (const std::bad_alloc&) {
    // A state that loaded may still be too large to work on: the command stops there, said.
    out.flush();
    err << "fusebay-sim: there is not enough memory for this command: it stopped there; close other programs and "
           "try again\n";
    return kExitFailed;
  }
}

}  // namespace fb::simtool
