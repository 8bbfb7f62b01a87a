// The file system commands on a simulated unit whose medium holds tables, a copy of the tables and
// block bytes from the input: the open (with the copy it applies or retires, the free blocks it
// mends and the collate it finishes), a collate and a delete, in any state the header gives.
// Tables that pass CheckTables still pass after each, and every block of every chain still holds
// its own bytes, with its project's quantity entry beside it; a medium without projects is not
// written by a collate.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <vector>

#include "base/clock.h"
#include "platform/wirebus/wirebus_links.h"
#include "sim/core/simulator.h"
#include "vaultdesk/core/medium_io.h"
#include "vaultdesk/core/testing/laid_medium.h"
#include "vaultdesk/core/testing/sim_units.h"

namespace {

using namespace fb;
using namespace fb::vault;

constexpr std::uint32_t kCardSectors = 2048;  // 1 MiB: blocks of 1 to 4 sectors, up to 254 of them

class Input {
 public:
  Input(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  std::uint8_t Next() { return at_ < size_ ? data_[at_++] : 0; }
  void Fill(std::span<std::uint8_t> out) {
    for (std::uint8_t& b : out) b = Next();
  }

 private:
  const std::uint8_t* data_;
  std::size_t size_, at_ = 0;
};

[[noreturn]] void Fail(const char* what, const char* when) {
  std::fprintf(stderr, "%s %s\n", what, when);
  std::abort();
}

// The tables' bytes as one run, for edits by position: header, the slot entries the medium uses,
// quantity table.
void Edit(Medium m, FsTables& t, std::size_t position, std::uint8_t value) {
  const std::size_t slots = PlacesOf(m).slotBytes;
  const std::size_t all = kHeaderSize + slots + t.quantity.bytes.size();
  position %= all;
  if (position < kHeaderSize) t.header.bytes[position] = value;
  else if (position < kHeaderSize + slots) t.slots.bytes[position - kHeaderSize] = value;
  else t.quantity.bytes[position - kHeaderSize - slots] = value;
}

// What the medium's projects hold, slot by slot.
struct Held {
  std::vector<std::vector<std::uint8_t>> chains;
  std::vector<std::uint16_t> quantities;
};

Held HeldBy(sim::Unit& unit, Medium m, const FsTables& t) {
  Held h;
  for (int s = 0; s < t.header.Files(); ++s) {
    h.chains.push_back(testing::BlocksBytes(unit, m, t.header, ChainOf(t, s)));
    h.quantities.push_back(t.quantity.Get(s));
  }
  return h;
}

// The tables on the medium are sound and hold the projects kept (by their slots in held), in order.
void Expect(sim::Unit& unit, Medium m, std::uint64_t capacity, const Held& held, const std::vector<std::size_t>& kept,
            const char* when) {
  const FsTables t = testing::GetTables(unit, m);
  if (!CheckTables(m, t, capacity).empty()) Fail("sound tables broken", when);
  if (t.header.Files() != static_cast<int>(kept.size())) Fail("projects lost or added", when);
  for (std::size_t k = 0; k < kept.size(); ++k) {
    if (testing::BlocksBytes(unit, m, t.header, ChainOf(t, static_cast<int>(k))) != held.chains[kept[k]])
      Fail("a chain's blocks do not hold its bytes", when);
    if (t.quantity.Get(static_cast<int>(k)) != held.quantities[kept[k]]) Fail("a quantity left its project", when);
  }
}

std::vector<std::size_t> AllOf(const Held& held) {
  std::vector<std::size_t> all(held.chains.size());
  for (std::size_t i = 0; i < all.size(); ++i) all[i] = i;
  return all;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 4) return 0;
  Input in(data, size);
  const std::uint8_t flags = in.Next();
  const Medium m = flags & 1 ? Medium::Cf : Medium::Flash;
  const bool collate = flags & 2, remove = flags & 4, withCopy = flags & 8, earlierLayout = flags & 16;
  const bool rawGeometry = flags & 32, copyApplied = flags & 64;
  const MediumPlaces& places = PlacesOf(m);
  const std::uint64_t capacity = m == Medium::Flash ? std::uint64_t{1} << 20 : std::uint64_t{kCardSectors} * 512;

  FsTables t;
  in.Fill(t.header.bytes);
  t.slots.bytes.fill(0xFF);
  in.Fill(std::span(t.slots.bytes).first(places.slotBytes));
  t.quantity.bytes.resize(places.quantityBytes);
  in.Fill(t.quantity.bytes);
  if (!rawGeometry) {
    // The medium's own geometry, so that the input's bytes go to the map, the slots and the state.
    FsHeader fresh = *MakeHeader(m, m == Medium::Flash ? capacity : 4000000);
    std::copy_n(fresh.bytes.begin(), 19, t.header.bytes.begin());
    t.header.bytes[21] = 0;
    t.header.bytes[22] = static_cast<std::uint8_t>(m == Medium::Flash ? 1 : 1 + t.header.bytes[22] % 4);
    std::copy_n(fresh.bytes.begin() + 23, 7, t.header.bytes.begin() + 23);
  }

  // A copy of the tables: the medium's with edits, over a mix of the two tables.
  FsTables onMedium = t;
  std::vector<std::uint8_t> copy;
  if (withCopy) {
    const auto kind = static_cast<CommitKind>(in.Next() % 3);
    FsTables next = t;
    for (int edits = in.Next() % 8; edits > 0; --edits) {
      const std::size_t at = std::size_t{in.Next()} << 8 | in.Next();
      Edit(m, next, at, in.Next());
    }
    switch (in.Next() % 4) {
      case 1: onMedium.header = next.header; break;
      case 2: onMedium.header = next.header, onMedium.slots = next.slots; break;
      case 3: onMedium.slots = next.slots, onMedium.quantity = next.quantity; break;
      default: break;
    }
    if (onMedium.header == next.header) onMedium.header.SetState(in.Next());
    copy = EncodeTablesCopy(m, next, kind, earlierLayout ? nullptr : &t);
    if (!copy.empty() && copyApplied) copy[5] = 0;
  }

  VirtualClock clock;
  auto simulator = std::make_shared<sim::Simulator>(
      clock, std::vector<sim::UnitConfig>{testing::VaultUnit("Briskcut 3300U", "F-1", 0x5B, kCardSectors)});
  sim::Unit& unit = simulator->GetUnit(0).RecordTraffic();
  testing::PutTables(unit, m, onMedium);
  if (!copy.empty()) testing::PutCopy(unit, m, copy);
  // Every block that the tables or the copy use, and the medium has room for, holds bytes of its
  // own (free blocks are left as they are: nothing reads them).
  const std::uint64_t bs = onMedium.header.BlockSize();
  const std::optional<TablesCopy> laid = DecodeTablesCopy(m, copy);
  for (int b = 0; bs > 0 && b < static_cast<int>(kMapEntries) && kDataStart + static_cast<std::uint64_t>(b + 1) * bs <= capacity; ++b)
    if (onMedium.header.Map(b) != kBlockFree || (laid && laid->tables.header.Map(b) != kBlockFree))
      testing::PutBlock(unit, m, onMedium.header, b, testing::StampedBlock(bs, b, flags));

  CProgrammerInfo info;
  info.bus = std::make_unique<wirebus::CWirebus>(wirebus::SimLinkFactory(simulator));
  if (!info.bus->OpenUsb(0)) Fail("the unit", "does not open");
  (m == Medium::Flash ? info.flashPresent : info.cfPresent) = true;
  info.InfoOf(m).capacity = capacity;
  MediumIo io(info, m, nullptr);
  // A format cut short writes the card's pin files again: any bytes do here.
  io.SetPinWriter([](MediumIo& card) {
    const std::vector<std::uint8_t> pins(512, 0x5A);
    return card.WriteCfVerified(pins.data(), pins.size(), kCfPullUpSector);
  });

  // What the open must leave: the copy's projects where the copy applies, else the medium's own.
  const bool sound = CheckTables(m, onMedium, capacity).empty();
  const bool applies = laid && laid->pending && CopyApplies(m, *laid, onMedium, capacity);
  Held held;
  if (applies) held = HeldBy(unit, m, laid->tables);
  else if (sound) held = HeldBy(unit, m, onMedium);
  FsTables now;
  const MediumIo::OpenResult opened = io.Open(now);
  if (opened == MediumIo::OpenResult::ReadFailed) Fail("a read or write", "failed on the open");
  if (applies || sound) {
    if (opened != MediumIo::OpenResult::Ok) Fail("sound tables", "refused by the open");
    Expect(unit, m, capacity, held, AllOf(held), "after the open");
  }
  if (opened != MediumIo::OpenResult::Ok) return 0;
  if (!(now == testing::GetTables(unit, m))) Fail("the open's tables", "are not the medium's");
  held = HeldBy(unit, m, now);

  if (collate) {
    const bool empty = now.header.Files() == 0;
    unit.ClearTraffic();
    if (!io.Collate(now)) Fail("the collate", "failed");
    // A medium without projects is left as it is.
    if (empty && !unit.StorageWrites().empty()) Fail("the collate of an empty medium", "wrote");
    Expect(unit, m, capacity, held, AllOf(held), "after the collate");
  }
  if (remove && now.header.Files() > 0) {
    const int files = now.header.Files();
    std::vector<int> slots{in.Next() % files};
    if (in.Next() & 1) slots.push_back(in.Next() % files);
    if (!io.Delete(now, slots)) Fail("the delete", "failed");
    std::vector<std::size_t> kept;
    for (int s = 0; s < files; ++s)
      if (std::find(slots.begin(), slots.end(), s) == slots.end()) kept.push_back(static_cast<std::size_t>(s));
    Expect(unit, m, capacity, held, kept, "after the delete");
  }
  return 0;
}
