// The simulated programmer's offline runs on what a medium may hold. The first byte picks the
// medium (bit 0: CF card, else FLASH) and the form of the rest (bit 1):
//   - an image: its checksum made right again, so that changed bytes get past it (bit 2: then laid
//     out for the medium as Vaultdesk stores a project it is handed), put on sound tables, with a
//     blank chip of its algorithm's kind in the socket (when the algorithm describes one), and
//     every menu entry run in turn;
//   - raw tables: header, slot and quantity tables from the input, the rest laid from the data
//     area on, and the first entry of every project found run.
// The reader refuses or the run ends, bounded, with an outcome that says where it stopped; the
// unit keeps no algorithm and no chip power of the run's.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <vector>

#include "base/clock.h"
#include "libs/briskfs/fs_tables.h"
#include "libs/offline_image/image_checksum.h"
#include "libs/offline_image/image_reader.h"
#include "sim/chip/chip_core.h"
#include "sim/chip/chip_engine.h"
#include "sim/core/simulator.h"
#include "sim/offline/offline_run.h"
#include "vaultdesk/core/project_image.h"
#include "vaultdesk/core/testing/laid_medium.h"

namespace {

using namespace fb;

constexpr std::uint32_t kCardSectors = 8000;  // 4 MB: blocks of 31 sectors
// What one input may cost: steps run in all (each a command to the programmer), menu entries.
constexpr std::uint64_t kMostRepeats = 1 << 16;
constexpr std::size_t kMostEntries = 8;

[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "%s\n", what);
  std::abort();
}

// The image's last bytes are its information block: length and checksum as a writer leaves them.
void Resign(std::vector<std::uint8_t>& image) {
  if (image.size() < offline::kInfoBlockSize) return;
  const std::size_t info = image.size() - offline::kInfoBlockSize;
  offline::PutBe32(&image[info], static_cast<std::uint32_t>(image.size()));
  offline::PutBe32(&image[info + 4], offline::ImageChecksum(std::span(image).first(info)));
}

// Tables of one project of size bytes from block 0 on; false when the medium cannot hold it.
bool SoundTables(vault::Medium m, std::uint64_t capacity, std::size_t size, vault::FsTables& t) {
  const auto header = vault::MakeHeader(m, capacity);
  if (!header) return false;
  t.header = *header;
  const std::uint64_t blockSize = t.header.BlockSize();
  const int blocks = static_cast<int>((size + blockSize - 1) / blockSize);
  if (blocks < 1 || blocks > t.header.Blocks()) return false;
  for (int b = 0; b < blocks; ++b) t.header.SetMap(b, static_cast<std::uint8_t>(b + 1 == blocks ? vault::kChainEnd : b + 1));
  t.header.SetFreeBlocks(t.header.Blocks() - blocks);
  t.header.SetFiles(1);
  t.slots.bytes.fill(0xFF);
  t.slots.Set(0, 0, blocks);
  t.quantity.bytes.assign(vault::PlacesOf(m).quantityBytes, 0xFF);
  t.quantity.Set(0, 2);
  return true;
}

void LayBlocks(sim::Unit& unit, vault::Medium m, const vault::FsHeader& h, std::span<const std::uint8_t> bytes) {
  const std::uint64_t blockSize = h.BlockSize();
  if (blockSize == 0) return;
  for (int b = 0; b < h.Blocks() && static_cast<std::uint64_t>(b) * blockSize < bytes.size(); ++b)
    vault::testing::PutBlock(unit, m, h, b, bytes.subspan(static_cast<std::size_t>(b * blockSize)));
}

// Every step a run of the image could take, counted with its repetitions.
std::uint64_t Repeats(const offline::OfflineImage& image) {
  std::uint64_t n = 0;
  if (!image.menu) return 0;
  for (const offline::MenuEntry& entry : *image.menu)
    for (const offline::OperationSection& section : entry.sections)
      for (const offline::OperationStep& step : section.steps) n += step.repeatCount;
  return n;
}

// A blank chip of the kind the image's algorithm describes, in the socket.
void SeatChipFor(sim::Unit& unit, const offline::OfflineImage& image) {
  if (!image.algorithm) return;
  const std::string_view code(reinterpret_cast<const char*>(image.algorithm->data()), image.algorithm->size());
  sim::Descriptor d;
  if (!sim::ParseDescriptor(code, d)) return;
  unit.UpdateState([&](sim::UnitState& s) { sim::SeatBlankChip(s, d); });
}

void Run(sim::Unit& unit, sim::OfflineMedium medium, const sim::StoredProject& project, std::size_t entries) {
  for (std::size_t e = 0; e < entries; ++e) {
    const sim::OfflineRunResult r =
        sim::RunOfflineProject(unit, {medium, project.image.name.value_or(""), static_cast<int>(e)});
    if (r.outcome == sim::OfflineOutcome::Passed && (!r.detail.empty() || r.section >= 0))
      Fail("a run that passed says it stopped");
    const auto& sections = (*project.image.menu)[e].sections;
    if (r.section >= 0 && (static_cast<std::size_t>(r.section) >= sections.size() || r.step < 0 ||
                           static_cast<std::size_t>(r.step) >= sections[static_cast<std::size_t>(r.section)].steps.size()))
      Fail("a run stopped at a step its entry does not have");
    const sim::UnitState s = unit.State();
    if (s.algorithmPresent || s.chipPowered) Fail("the run's set-up outlived it");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const bool cf = data[0] & 1, raw = data[0] & 2;
  const vault::Medium m = cf ? vault::Medium::Cf : vault::Medium::Flash;
  const sim::OfflineMedium medium = cf ? sim::OfflineMedium::Cf : sim::OfflineMedium::Flash;
  std::vector<std::uint8_t> rest(data + 1, data + size);

  VirtualClock clock;
  sim::UnitConfig config;
  config.cfSectors = kCardSectors;
  sim::Simulator simulator(clock, std::vector<sim::UnitConfig>{config});
  sim::Unit& unit = simulator.GetUnit(0);
  sim::InstallChipEngine(unit);
  const std::uint64_t capacity = cf ? std::uint64_t{kCardSectors} * sim::CfCard::kSector : sim::ProgrammerFlash::kSize;

  vault::FsTables t;
  if (raw) {
    const vault::MediumPlaces& places = vault::PlacesOf(m);
    std::size_t at = 0;
    auto take = [&](std::span<std::uint8_t> out) {
      for (std::uint8_t& b : out) b = at < rest.size() ? rest[at++] : 0xFF;
    };
    take(t.header.bytes);
    t.slots.bytes.fill(0xFF);
    take(std::span(t.slots.bytes).first(places.slotBytes));
    t.quantity.bytes.resize(places.quantityBytes);
    take(t.quantity.bytes);
    vault::testing::PutTables(unit, m, t);
    // The blocks as the tables lay them, when their geometry is one the medium can have.
    if (vault::CheckTables(m, t, capacity).empty())
      LayBlocks(unit, m, t.header, std::span(rest).subspan(std::min(at, rest.size())));
  } else {
    Resign(rest);
    if (data[0] & 4) {
      vault::CProjectImage project;
      if (vault::ParseProject(project, rest) != 1) return 0;
      rest = vault::BuildMediumImage(project, m);
    }
    if (!SoundTables(m, capacity, rest.size(), t)) return 0;
    vault::testing::PutTables(unit, m, t);
    LayBlocks(unit, m, t.header, rest);
  }

  std::vector<sim::StoredProject> projects;
  if (!sim::ReadStoredProjects(unit.State(), medium, projects, nullptr)) {
    if (!raw) Fail("sound tables refused");
    return 0;
  }
  for (std::size_t k = 0; k < projects.size(); ++k) {
    const sim::StoredProject& project = projects[k];
    if (!project.damage.empty() || !project.image.menu || Repeats(project.image) > kMostRepeats) continue;
    // A run finds a project by its name: the first of that name.
    const auto first = std::find_if(projects.begin(), projects.end(), [&](const sim::StoredProject& p) {
      return p.damage.empty() && p.image.name == project.image.name;
    });
    if (first != projects.begin() + static_cast<std::ptrdiff_t>(k)) continue;
    SeatChipFor(unit, project.image);
    Run(unit, medium, project, raw ? std::min<std::size_t>(1, project.image.menu->size())
                                   : std::min(kMostEntries, project.image.menu->size()));
  }
  return 0;
}
