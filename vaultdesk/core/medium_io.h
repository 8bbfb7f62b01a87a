#pragma once
// One medium (FLASH or CF card) of one unit: the verified transfers, the three tables, the
// project blocks, and the crash-safe commit of new tables.
//
// Commit: the new tables first go to a shadow copy with a check value (CF sectors 3..5; FLASH:
// the 8 KiB flash sector at 0xE000), marked pending. Then the header's state byte becomes 2, the
// slot and quantity tables are written, the new header (state 2), its state byte 0xAA, and the
// shadow is marked applied. A power cut at any byte leaves either the old tables, or a pending
// shadow that Open() writes in again; so the firmware's places, formats and state bytes stay
// as they were, and no table is ever read half written.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "vaultdesk/core/fs_tables.h"
#include "vaultdesk/core/programmer_info.h"
#include "vaultdesk/core/progress.h"

namespace fb::vault {

inline constexpr std::uint32_t kCfShadowSector = 3;       // sectors 3..5
inline constexpr std::uint32_t kFlashShadowAddress = 0xE000;  // one 8 KiB sector
inline constexpr std::uint32_t kCfPullUpSector = 16;
inline constexpr std::uint32_t kCfPullDownSector = 32;

class MediumIo {
 public:
  // progress may be null (no steps shown).
  MediumIo(CProgrammerInfo& unit, Medium medium, Progress* progress)
      : unit_(unit), medium_(medium), progress_(progress) {}

  Medium medium() const { return medium_; }
  CProgrammerInfo& unit() { return unit_; }

  // --- transfers; each starts with SnSync, resyncs after a failed call and steps the progress
  // bar once per chunk ---
  bool ReadFlash(std::uint8_t* buffer, std::size_t length, std::uint32_t address);
  // Erases first when asked (8 KiB sectors below 0x10000, 64 KiB above), then writes in 64 KiB
  // chunks, each read back and compared.
  bool WriteFlashVerified(const std::uint8_t* data, std::size_t length, std::uint32_t address,
                          bool erase);
  // Both check first that the card is still there; chunks of 128 KiB; the write reads the whole
  // range back and compares.
  bool ReadCfSectors(std::uint8_t* buffer, std::size_t length, std::uint32_t firstSector);
  bool WriteCfVerified(const std::uint8_t* data, std::size_t length, std::uint32_t firstSector);
  bool ReadEeprom(std::uint8_t* buffer, std::size_t length, std::uint16_t address);
  bool WriteEepromVerified(const std::uint8_t* data, std::size_t length, std::uint16_t address);

  // --- tables ---
  bool ReadTables(FsTables& t);
  bool ReadHeader(FsHeader& h);
  bool WriteHeader(const FsHeader& h);
  bool WriteSlots(const SlotTable& s);
  bool WriteQuantity(const QuantityTable& q);
  // Only the state byte of the header on the medium (current) changes.
  bool WriteState(const FsHeader& current, std::uint8_t state);

  // --- project bytes: length bytes from byte offset of a project, following its chain ---
  bool ReadChainBytes(const FsHeader& h, const std::vector<int>& chain, std::uint64_t offset,
                      std::uint8_t* out, std::size_t length);
  bool WriteBlock(const FsHeader& h, int block, std::span<const std::uint8_t> data);

  // --- crash-safe tables ---
  enum class OpenResult { Ok, ReadFailed, NoFileSystem, Unusable };
  // Reads the tables and finishes or undoes a store or commit of Vaultdesk's own that a power cut
  // interrupted; with a state byte Vaultdesk does not write, nothing is written. *why says what
  // makes an unusable medium unusable.
  OpenResult Open(FsTables& t, std::string* why = nullptr);
  // onMedium: the tables as they are on the medium; becomes next on success.
  bool Commit(FsTables& onMedium, FsTables next);
  // The fresh tables of a format over what is there (the quantity table is kept).
  bool Format(FsTables& onMedium, const FsHeader& fresh);

  // The check-summed shadow copy, if one is there; pending when not yet marked applied.
  std::optional<FsTables> ReadShadow(bool* pending);

 private:
  bool Sync();
  bool Fail();
  void Step();
  bool WriteShadow(const FsTables& t);
  bool MarkShadowApplied();
  bool ApplyTables(FsTables& onMedium, const FsTables& next);
  std::vector<std::uint8_t> ShadowBytes(const FsTables& t) const;

  CProgrammerInfo& unit_;
  Medium medium_;
  Progress* progress_;
  std::vector<std::uint8_t> shadow_;  // the shadow as last written, to mark it applied
};

// The CF card's presence check: clears the unit's card and its sizes when it is gone.
bool CheckCfPresent(CProgrammerInfo& unit);

}  // namespace fb::vault
