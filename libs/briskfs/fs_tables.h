#pragma once
// BriskFS, the file system the programmer's firmware reads offline projects from: its three
// tables (header with block map, slot table, quantity table), where they live on each medium,
// the geometry of a new header, and the checks that keep outside tables from steering a write.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace fb::vault {

// The numbers are the medium codes the explorer uses.
enum class Medium : int { Flash = 1, Cf = 2 };

inline constexpr std::size_t kHeaderSize = 288;
inline constexpr std::size_t kSlotTableSize = 510;
inline constexpr std::size_t kMapEntries = 255;
inline constexpr int kMaxBlocks = 254;
inline constexpr int kMaxFiles = 255;
inline constexpr int kMaxFlashFiles = 64;  // the FLASH quantity table's entries
inline constexpr char kSignature[] = "BriskFS V0.1";
// The state byte (header byte 31) as Vaultdesk writes it; any other value is the firmware's.
inline constexpr std::uint8_t kStateConsistent = 0xAA;
inline constexpr std::uint8_t kStateCommitting = 2;
inline constexpr std::uint8_t kStateStoring = 1;
inline constexpr bool WrittenByVaultdesk(std::uint8_t state) {
  return state == kStateConsistent || state == kStateCommitting || state == kStateStoring;
}
inline constexpr std::uint8_t kBlockFree = 0xFF;
inline constexpr std::uint8_t kChainEnd = 0;
inline constexpr std::uint16_t kNoQuantityLimit = 0xFFFF;
inline constexpr std::uint32_t kDataStart = 0x40000;
inline constexpr std::uint64_t kLargestCf = std::uint64_t{1} << 31;  // 2 GiB and up: unusable

// Where a medium keeps its tables.
struct MediumPlaces {
  std::uint32_t header, slots, quantity;  // EEPROM addresses (FLASH) or sectors (CF)
  std::size_t quantityBytes;
  std::uint32_t sectorSize;
  std::uint16_t sectorsBefore;
  // The slot entries a medium can use: a FLASH holds at most 64 projects (its quantity table),
  // so its entries from 64 on are never read and keep the copy of the tables (medium_io.h).
  std::size_t slotBytes;
};
const MediumPlaces& PlacesOf(Medium m);

class FsHeader {
 public:
  std::array<std::uint8_t, kHeaderSize> bytes{};

  bool HasSignature() const;  // the whole "BriskFS V0.1"
  bool HasBrisk() const;      // "Brisk" somewhere in the header
  int Blocks() const { return bytes[19]; }
  int FreeBlocks() const { return bytes[20]; }
  std::uint32_t SectorsPerBlock() const { return std::uint32_t{bytes[21]} << 8 | bytes[22]; }
  std::uint32_t SectorSize() const {
    return std::uint32_t{bytes[23]} << 16 | std::uint32_t{bytes[24]} << 8 | bytes[25];
  }
  std::uint64_t BlockSize() const { return std::uint64_t{SectorsPerBlock()} * SectorSize(); }
  int Files() const { return bytes[30]; }
  std::uint8_t State() const { return bytes[31]; }
  std::uint8_t Map(int block) const { return bytes[32 + static_cast<std::size_t>(block)]; }
  void SetMap(int block, std::uint8_t v) { bytes[32 + static_cast<std::size_t>(block)] = v; }
  void SetFreeBlocks(int n) { bytes[20] = static_cast<std::uint8_t>(n); }
  void SetFiles(int n) { bytes[30] = static_cast<std::uint8_t>(n); }
  void SetState(std::uint8_t s) { bytes[31] = s; }
  bool operator==(const FsHeader&) const = default;
};

struct SlotTable {
  std::array<std::uint8_t, kSlotTableSize> bytes{};
  int First(int slot) const { return bytes[2 * static_cast<std::size_t>(slot)]; }
  int Count(int slot) const { return bytes[2 * static_cast<std::size_t>(slot) + 1]; }
  void Set(int slot, int first, int count) {
    bytes[2 * static_cast<std::size_t>(slot)] = static_cast<std::uint8_t>(first);
    bytes[2 * static_cast<std::size_t>(slot) + 1] = static_cast<std::uint8_t>(count);
  }
  bool operator==(const SlotTable&) const = default;
};

struct QuantityTable {
  std::vector<std::uint8_t> bytes;  // 128 bytes on FLASH, 512 on CF; high byte first
  std::uint16_t Get(int slot) const;
  void Set(int slot, std::uint16_t value);
  int Entries() const { return static_cast<int>(bytes.size() / 2); }
  bool operator==(const QuantityTable&) const = default;
};

struct FsTables {
  FsHeader header;
  SlotTable slots;
  QuantityTable quantity;
  bool operator==(const FsTables&) const = default;
};

// One medium of one unit: capacity from the probe; the rest from every header read.
struct MediumInfo {
  std::uint64_t capacity = 0;
  std::uint64_t used = 0;
  std::uint64_t free = 0;
  int files = 0;
};

// Why a medium of capacity bytes cannot carry the file system at all (an unknown FLASH part, of
// size 0; a card of 2 GiB or more); empty when it can.
std::string CheckCapacity(Medium m, std::uint64_t capacity);
// A fresh header for a medium of capacity bytes, or nullopt with the reason when the medium
// cannot carry the file system (CheckCapacity, or too small).
std::optional<FsHeader> MakeHeader(Medium m, std::uint64_t capacity, std::string* why = nullptr);
// The free bytes and files a header gives, and the used bytes (capacity - free).
void ReadFsGeometry(const FsHeader& header, MediumInfo& info);

// The blocks of a slot's chain in order; empty when the chain is broken (see CheckTables).
std::vector<int> ChainOf(const FsTables& t, int slot);

// Structural checks before anything is read or written by the tables: signature, sector size and
// offset of the medium, blocks 1..254, sectors per block >= 1, the data area inside the medium's
// capacity (when known), files within the slot and quantity tables, and every chain inside the
// blocks, ending with 0, never sharing a block. Empty when sound, else what is wrong.
std::string CheckTables(Medium m, const FsTables& t, std::uint64_t capacity);
// Blocks no chain owns become free, entries at or past the block count 0xFF, and byte 20
// counts the free blocks again; true when anything changed. Only for tables that pass
// CheckTables.
bool RepairFreeBlocks(FsTables& t);
// Every block of the chain lies above the one before it.
bool Ascends(const std::vector<int>& chain);
// Deletes the slots (any order) from the tables in memory: their blocks free, the slots and
// quantity entries above moved down.
void DeleteFromMedium(FsTables& t, std::vector<int> slots);

}  // namespace fb::vault
