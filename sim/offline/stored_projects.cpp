#include "sim/offline/stored_projects.h"

#include <algorithm>
#include <cstring>

#include "libs/offline_image/image_reader.h"
#include "protocol/wirebus_protocol.h"

namespace fb::sim {

namespace {

// Where each medium keeps its tables: EEPROM addresses on the FLASH, card bytes on the CF card.
struct TablePlaces {
  std::uint32_t header, slots, quantity;
  std::size_t quantityEntries;
};
constexpr TablePlaces kFlashTables{0x1A00, 0x1C00, 0x1E00, 64};
constexpr TablePlaces kCardTables{0 * CfCard::kSector, 1 * CfCard::kSector, 2 * CfCard::kSector, 256};
constexpr std::uint32_t kDataArea = 0x40000;
constexpr std::size_t kHeaderBytes = 288, kSlotBytes = 510, kMapAt = 32;
constexpr char kFsSignature[] = "BriskFS V0.1";
// Header states Vaultdesk leaves while it rewrites the tables: a store, another commit.
constexpr std::uint8_t kStoring = 1, kCommitting = 2;

const TablePlaces& PlacesOf(OfflineMedium m) { return m == OfflineMedium::Flash ? kFlashTables : kCardTables; }

std::uint64_t MediumBytes(const UnitState& s, OfflineMedium m) {
  if (m == OfflineMedium::Cf) return std::uint64_t{s.cf.sectors} * CfCard::kSector;
  const std::uint32_t n = wirebus::FlashBytesOf(s.flashId);
  return n ? n : ProgrammerFlash::kSize;
}

// Table bytes: the FLASH keeps them in the controller's EEPROM, the card in its first sectors.
std::vector<std::uint8_t> TableBytes(const UnitState& s, OfflineMedium m, std::uint32_t at, std::size_t n) {
  std::vector<std::uint8_t> bytes(n, 0xFF);
  if (m == OfflineMedium::Cf) {
    s.cf.Read(at, bytes);
  } else {
    for (std::size_t i = 0; i < n; ++i)
      if (at + i < s.eeprom.size()) bytes[i] = s.eeprom[at + i];
  }
  return bytes;
}

void ReadData(const UnitState& s, OfflineMedium m, std::uint64_t at, std::span<std::uint8_t> out) {
  if (m == OfflineMedium::Cf)
    s.cf.Read(at, out);
  else
    s.flash.Read(static_cast<std::uint32_t>(at), out);
}

// The blocks of a slot's chain, in chain order; empty with *damage when the chain is broken.
std::vector<int> ChainOf(const std::vector<std::uint8_t>& header, int blocks, int first, int count, std::string& damage) {
  std::vector<int> chain;
  int b = first;
  for (int i = 0; i < count; ++i) {
    if (b >= blocks || std::find(chain.begin(), chain.end(), b) != chain.end()) {
      damage = "its chain of blocks leaves the medium or runs in a circle";
      return {};
    }
    chain.push_back(b);
    const int next = header[kMapAt + static_cast<std::size_t>(b)];
    if ((i + 1 < count) == (next == 0)) {
      damage = "its chain of blocks does not hold the " + std::to_string(count) + " blocks its slot says";
      return {};
    }
    b = next;
  }
  return chain;
}

}  // namespace

bool ReadStoredProjects(const UnitState& s, OfflineMedium m, std::vector<StoredProject>& out, std::string* why) {
  out.clear();
  auto fail = [why](std::string text) {
    if (why) *why = std::move(text);
    return false;
  };
  if (m == OfflineMedium::Cf && (!s.cfPresent || s.cf.sectors == 0)) return fail("no CF card in the slot");
  const TablePlaces& p = PlacesOf(m);
  const std::vector<std::uint8_t> header = TableBytes(s, m, p.header, kHeaderBytes);
  if (std::memcmp(header.data(), kFsSignature, sizeof kFsSignature - 1) != 0)
    return fail("the medium holds no file system (Vaultdesk makes one)");
  if (header[31] == kStoring || header[31] == kCommitting)
    return fail("the medium's tables were left half written (Vaultdesk mends them when it opens the medium)");
  const int blocks = header[19], files = header[30];
  const std::uint64_t blockSize = (std::uint64_t{header[21]} << 8 | header[22]) *
                                  (std::uint64_t{header[23]} << 16 | std::uint64_t{header[24]} << 8 | header[25]);
  if (blocks > 254 || blockSize == 0 || kDataArea + blocks * blockSize > MediumBytes(s, m) ||
      static_cast<std::size_t>(files) > p.quantityEntries)
    return fail("the medium's header does not fit the medium");
  const std::vector<std::uint8_t> slots = TableBytes(s, m, p.slots, kSlotBytes);
  const std::vector<std::uint8_t> quantities = TableBytes(s, m, p.quantity, 2 * p.quantityEntries);
  offline::ReadOptions options;
  options.offsetUnit = m == OfflineMedium::Cf ? CfCard::kSector : 1;
  options.allowPadding = true;
  for (int k = 0; k < files; ++k) {
    StoredProject project;
    project.slot = k;
    const auto at = static_cast<std::size_t>(2 * k);
    project.quantity = static_cast<std::uint16_t>(quantities[at] << 8 | quantities[at + 1]);
    const std::vector<int> chain = ChainOf(header, blocks, slots[at], slots[at + 1], project.damage);
    if (project.damage.empty()) {
      std::vector<std::uint8_t> image(chain.size() * blockSize);
      for (std::size_t i = 0; i < chain.size(); ++i)
        ReadData(s, m, kDataArea + static_cast<std::uint64_t>(chain[i]) * blockSize,
                 std::span(image).subspan(i * blockSize, blockSize));
      offline::ReadReport report;
      if (offline::ReadOfflineImage(image, project.image, options, &report) != offline::ImageFault::None)
        project.damage = std::string(offline::FaultName(report.fault)) + " at byte " + std::to_string(report.at);
    }
    out.push_back(std::move(project));
  }
  return true;
}

void WriteStoredQuantity(UnitState& s, OfflineMedium m, int slot, std::uint16_t quantity) {
  const TablePlaces& p = PlacesOf(m);
  if (slot < 0 || static_cast<std::size_t>(slot) >= p.quantityEntries) return;
  const std::uint32_t at = p.quantity + 2 * static_cast<std::uint32_t>(slot);
  const std::uint8_t bytes[2] = {static_cast<std::uint8_t>(quantity >> 8), static_cast<std::uint8_t>(quantity)};
  if (m == OfflineMedium::Cf) {
    s.cf.Write(at, bytes);
    return;
  }
  if (s.eeprom.size() < kEepromSize) s.eeprom.resize(kEepromSize, 0xFF);
  std::copy(std::begin(bytes), std::end(bytes), s.eeprom.begin() + at);
}

}  // namespace fb::sim
