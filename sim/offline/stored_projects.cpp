/*
 * Lists the projects held on a programmer's FLASH or CF card by reading the simulated unit's
 * memory directly. The tables are read and checked first, then each file's chain of blocks is
 * joined into one image and parsed. Unusable tables fail the whole listing, while a damaged
 * project stays in the list with its reason. The other two functions write back a project's
 * remaining quantity and pick a project from the list by name.
 */
#include "sim/offline/stored_projects.h"

#include <algorithm>

#include "libs/briskfs/fs_tables.h"
#include "libs/offline_image/image_reader.h"
#include "protocol/wirebus_protocol.h"
#include "sim/offline/run_bound.h"

namespace fb::sim {

namespace {

using vault::FsTables;

// Gives the run check an empty list to refer to when an image has no zones.
const std::vector<offline::ZoneEntry> kNoZones;

vault::Medium VaultMedium(OfflineMedium m) { return m == OfflineMedium::Flash ? vault::Medium::Flash : vault::Medium::Cf; }

// Where a table starts: an EEPROM address on the FLASH, a byte of the card on the CF card.
std::uint32_t TableAt(OfflineMedium m, std::uint32_t place) {
  // On the card a place counts sectors, so it is scaled to bytes.
  return m == OfflineMedium::Cf ? place * CfCard::kSector : place;
}

std::uint64_t MediumBytes(const UnitState& s, OfflineMedium m) {
  // Widened before the multiplication, as a card's size in bytes can pass what 32 bits hold.
  if (m == OfflineMedium::Cf) return std::uint64_t{s.cf.sectors} * CfCard::kSector;
  const std::uint32_t n = wirebus::FlashBytesOf(s.flashId);
  // A FLASH whose ID has no known size counts as large as the simulated one.
  return n ? n : ProgrammerFlash::kSize;
}

// Table bytes: the FLASH keeps them in the controller's EEPROM, the card in its first sectors.
void ReadTable(const UnitState& s, OfflineMedium m, std::uint32_t place, std::span<std::uint8_t> bytes) {
  // Bytes past the end of a short or empty EEPROM image keep this value, as erased memory would
  // read.
  std::fill(bytes.begin(), bytes.end(), std::uint8_t{0xFF});
  const std::uint32_t at = TableAt(m, place);
  if (m == OfflineMedium::Cf) {
    s.cf.Read(at, bytes);
  } else {
    for (std::size_t i = 0; i < bytes.size(); ++i)
      if (at + i < s.eeprom.size()) bytes[i] = s.eeprom[at + i];
  }
}

void ReadData(const UnitState& s, OfflineMedium m, std::uint64_t at, std::span<std::uint8_t> out) {
  if (m == OfflineMedium::Cf)
    s.cf.Read(at, out);
  else
    s.flash.Read(static_cast<std::uint32_t>(at), out);
}

}  // namespace

// False means the medium as a whole cannot be read; out is then empty, and why, if given, holds
// the reason. A damaged project does not make the result false.
bool ReadStoredProjects(const UnitState& s, OfflineMedium m, std::vector<StoredProject>& out, std::string* why) {
  out.clear();
  auto fail = [why](std::string text) {
    if (why) *why = std::move(text);
    return false;
  };
  if (m == OfflineMedium::Cf && (!s.cfPresent || s.cf.sectors == 0)) return fail("no CF card in the slot");
  // The medium and its tables pass the checks Vaultdesk makes before it reads a block by them.
  const std::uint64_t capacity = MediumBytes(s, m);
  if (std::string problem = vault::CheckCapacity(VaultMedium(m), capacity); !problem.empty()) return fail(problem);
  const vault::MediumPlaces& p = vault::PlacesOf(VaultMedium(m));
  FsTables t;
  // The table's size depends on the medium, and ReadTable fills just the bytes it is given, so the
  // size must be set before the read.
  t.quantity.bytes.resize(p.quantityBytes);
  ReadTable(s, m, p.header, t.header.bytes);
  // Signature and state are tested before the other tables are read, since tables left half
  // written could not be relied on.
  if (!t.header.HasSignature()) return fail("the medium holds no file system (Vaultdesk makes one)");
  if (t.header.State() == vault::kStateStoring || t.header.State() == vault::kStateCommitting)
    return fail("the medium's tables were left half written (Vaultdesk mends them when it opens the medium)");
  ReadTable(s, m, p.slots, t.slots.bytes);
  ReadTable(s, m, p.quantity, t.quantity.bytes);
  if (std::string problem = vault::CheckTables(VaultMedium(m), t, capacity); !problem.empty())
    return fail("the medium's file system cannot be used: " + problem);
  const int files = t.header.Files();
  const std::uint64_t blockSize = t.header.BlockSize();
  offline::ReadOptions options;
  options.offsetUnit = m == OfflineMedium::Cf ? CfCard::kSector : 1;
  // An image is read in whole blocks, so bytes can follow its real end in the last one.
  options.allowPadding = true;
  for (int k = 0; k < files; ++k) {
    StoredProject project;
    project.slot = k;
    project.quantity = t.quantity.Get(k);
    // Sound tables give every file a whole chain of blocks on the medium.
    const std::vector<int> chain = vault::ChainOf(t, k);
    std::vector<std::uint8_t> image(chain.size() * blockSize);
    // Blocks are joined in chain order, not in their order on the medium: for the chain 5, 2, 7,
    // block 5 fills the start of the image and block 2 comes next.
    for (std::size_t i = 0; i < chain.size(); ++i)
      ReadData(s, m, vault::kDataStart + static_cast<std::uint64_t>(chain[i]) * blockSize,
               std::span(image).subspan(i * blockSize, blockSize));
    offline::ReadReport report;
    if (offline::ReadOfflineImage(image, project.image, options, &report) != offline::ImageFault::None) {
      project.damage = std::string(offline::FaultName(report.fault)) + " at byte " + std::to_string(report.at);
      // Its name, where the rest of it still reads (a changed byte fails only the checksum): a
      // person asks for the project by the name the listing shows.
      offline::ReadOptions lenient = options;
      lenient.checkChecksum = false;
      // A separate image, so that only the name is taken over from the read without a checksum.
      offline::OfflineImage named;
      if (offline::ReadOfflineImage(image, named, lenient) == offline::ImageFault::None) project.image.name = named.name;
    }
    else if (project.image.menu)
      for (std::size_t e = 0; e < project.image.menu->size() && project.damage.empty(); ++e)
        if (!RunFitsItsZones((*project.image.menu)[e], project.image.zones ? *project.image.zones : kNoZones))
          project.damage = "menu entry " + std::to_string(e + 1) + " moves more than its zones hold";
    // Added damaged or not, so a project's index in out equals its slot.
    out.push_back(std::move(project));
  }
  return true;
}

void WriteStoredQuantity(UnitState& s, OfflineMedium m, int slot, std::uint16_t quantity) {
  const vault::MediumPlaces& p = vault::PlacesOf(VaultMedium(m));
  vault::QuantityTable table;
  table.bytes.resize(p.quantityBytes);
  // A slot outside the table is ignored, so the write cannot land in neighbouring bytes.
  if (slot < 0 || slot >= table.Entries()) return;
  // Entries are two bytes each: slot 3 lies 6 bytes after the table's start.
  const std::uint32_t at = TableAt(m, p.quantity) + 2 * static_cast<std::uint32_t>(slot);
  // High byte first: 300 (0x012C) is stored as 01 2C.
  const std::uint8_t bytes[2] = {static_cast<std::uint8_t>(quantity >> 8), static_cast<std::uint8_t>(quantity)};
  if (m == OfflineMedium::Cf) {
    s.cf.Write(at, bytes);
    return;
  }
  // A short EEPROM image is first filled up with erased bytes, because the copy below writes
  // through an iterator and does not grow the vector.
  if (s.eeprom.size() < kEepromSize) s.eeprom.resize(kEepromSize, 0xFF);
  std::copy(std::begin(bytes), std::end(bytes), s.eeprom.begin() + at);
}

// The first undamaged project of that name wins, even after a damaged one; failing that, the first
// damaged one is returned so that the caller can say why it will not run. No match gives null. The
// pointer is into projects and ends with that vector.
const StoredProject* FindStoredProject(const std::vector<StoredProject>& projects, const std::string& name) {
  const StoredProject* damaged = nullptr;
  for (const StoredProject& p : projects) {
    if (p.image.name != name) continue;
    if (p.damage.empty()) return &p;
    if (!damaged) damaged = &p;
  }
  return damaged;
}

}  // namespace fb::sim
