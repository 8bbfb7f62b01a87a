// A state folder as a hand, an older build or a hostile file may leave it: the unit's state file
// (the input up to its first NUL) and the block file it names (the bytes after it). Opening the
// folder takes the unit whole, bounded by what the files hold, or refuses it and leaves both files
// as they were; a unit taken is saved and read back the same by another program.

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <string_view>

#include "base/clock.h"
#include "fuzz/fuzz_files.h"
#include "sim/core/block_file.h"
#include "sim/core/simulator.h"

namespace {

namespace fs = std::filesystem;
using namespace fb;

std::map<std::string, std::string> Files(const fs::path& folder) {
  std::map<std::string, std::string> files;
  for (const auto& e : fs::directory_iterator(folder)) {
    if (e.path().extension() == ".lock") continue;
    std::ifstream in(e.path(), std::ios::binary);
    files[e.path().filename().string()] = std::string(std::istreambuf_iterator<char>(in), {});
  }
  return files;
}

// The tag the state's block-file line names; 0 when it names none.
std::uint64_t NamedTag(std::string_view text) {
  const std::string key = "\n" + std::string(sim::kBlockFileKey) + "=";
  const std::size_t at = text.find(key);
  if (at == std::string_view::npos) return 0;
  const std::string_view rest = text.substr(at + key.size());
  return sim::ParseBlockTag(rest.substr(0, rest.find('\n')));
}

// The unit as a text: everything a save keeps.
std::string Whole(sim::Unit& unit) { return sim::SaveUnitRecord(unit.State(), unit.CurrentFaults(), unit.Plugged()); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::size_t nul = input.find('\0');
  const std::string_view text = input.substr(0, nul);
  const std::string_view blocks = nul == std::string_view::npos ? std::string_view() : input.substr(nul + 1);

  const fs::path folder = fuzz::FuzzFolderPath() / "state";
  fs::remove_all(folder);
  fs::create_directory(folder);
  fs::permissions(folder, fs::perms::owner_all);
  fuzz::WriteFuzzFile(folder / "unit0.state", reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
  // Bytes beside a state that names no block file lie there as one a save that died left.
  const std::uint64_t tag = NamedTag(text);
  fuzz::WriteFuzzFile(sim::BlockFilePath(folder, "unit0", tag ? tag : 1),
                      reinterpret_cast<const std::uint8_t*>(blocks.data()), blocks.size());
  const auto found = Files(folder);

  VirtualClock clock;
  std::string taken;
  try {
    sim::Simulator first(clock, folder);
    sim::Unit& unit = first.GetUnit(0);
    // A change saves the unit through the block file again.
    unit.UpdateState([](sim::UnitState& s) { s.led ^= 1; });
    if (!unit.FileProblem().empty()) std::abort();
    taken = Whole(unit);
  } catch (const fs::filesystem_error&) {
    if (Files(folder) != found) std::abort();
    return 0;
  }
  sim::Simulator second(clock, folder);
  if (Whole(second.GetUnit(0)) != taken) std::abort();
  return 0;
}
