#pragma once
// One medium (FLASH or CF card) of one unit: the verified transfers, the three tables, the
// project blocks, the crash-safe commit of new tables and the collate.
//
// Commit: the new tables first go to a copy of their own with a check value, marked pending:
// on the CF card in sectors 3..5, which the layout leaves unused; on the FLASH in the slot
// table's entries 64..254 (EEPROM 0x1C80..), which no reader reaches because a FLASH holds at
// most 64 projects. Nothing else outside the tables and the data area is ever written. Then the
// header with its new block map and the busy state (1 for a store, 2 otherwise), the slot and
// quantity tables where they changed, the state byte 0xAA, and the copy is marked applied. The
// copy also holds check values of the tables it replaces. Open() writes a pending copy that
// passes its check back over the tables it replaces, its own, or a mix of the two torn at one
// write, so a write cut or torn anywhere leaves the old tables or the new, never a mix; tables
// that moved on since (the firmware counts quantities down) stand, and the copy is retired.

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "libs/briskfs/fs_tables.h"
#include "vaultdesk/core/programmer_info.h"
#include "vaultdesk/core/progress.h"

namespace fb::vault {

inline constexpr std::uint32_t kCfShadowSector = 3;  // sectors 3..5
inline constexpr std::uint16_t kFlashShadowAddress = 0x1C80;  // EEPROM: slot entries 64..254
inline constexpr std::uint32_t kCfPullUpSector = 16;
inline constexpr std::uint32_t kCfPullDownSector = 32;

// What a commit's copy says about the command it belongs to, for Open() after a cut.
enum class CommitKind : std::uint8_t {
  Tables = 0,     // the tables are all there is to it
  Format = 1,     // the card's pin files go on before the tables (again, after a cut)
  Collating = 2,  // a collate follows or is under way: Open() finishes it
};

// What a copy records of the tables its commit replaces: check values of the slot table (the
// entries the medium uses) and of the quantity table as they were on the medium.
struct ReplacedTables {
  std::uint32_t slots = 0, quantity = 0;
  bool operator==(const ReplacedTables&) const = default;
};
ReplacedTables ChecksOf(Medium m, const FsTables& t);

// The copy of a commit's tables, as read back from the medium.
struct TablesCopy {
  FsTables tables;
  CommitKind kind = CommitKind::Tables;
  bool pending = false;  // not marked applied yet
  // Absent in a copy written before copies recorded it.
  std::optional<ReplacedTables> replaces;
};
// Its bytes on the medium (marked pending); empty when the tables do not fit the medium's copy.
// replaced: the tables on the medium that the commit replaces (null only to make a copy in the
// earlier layout, for tests).
std::vector<std::uint8_t> EncodeTablesCopy(Medium m, const FsTables& t, CommitKind kind, const FsTables* replaced);
// The bytes a medium keeps for the copy, and what they hold: nullopt unless they are a copy for
// this medium that passes its check.
std::size_t TablesCopySize(Medium m);
std::optional<TablesCopy> DecodeTablesCopy(Medium m, std::span<const std::uint8_t> bytes);
// Whether a pending copy goes over the tables on the medium: only when its own tables pass
// CheckTables and the medium holds what a cut of its commit leaves: the tables it replaces, its
// own, or a mix of the two torn at one write. The commit writes the header (with the busy
// state), the slot table, the quantity table, then the state byte; a table that does not change
// is not written. Anything else (a quantity the firmware counted down since) stands.
bool CopyApplies(Medium m, const TablesCopy& copy, const FsTables& onMedium, std::uint64_t capacity);

class MediumIo {
 public:
  using PinWriter = std::function<bool(MediumIo&)>;

  // progress may be null (no steps shown).
  MediumIo(CProgrammerInfo& unit, Medium medium, Progress* progress)
      : unit_(unit), medium_(medium), progress_(progress) {}

  Medium medium() const { return medium_; }
  CProgrammerInfo& unit() { return unit_; }
  // Writes the card's pin files, verified: a CF format needs it, and so does an Open() that
  // finishes a format cut short.
  void SetPinWriter(PinWriter pins) { pins_ = std::move(pins); }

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
  // Only the state byte of the header on the medium (current) changes: on the FLASH it is the one
  // byte written.
  bool WriteState(const FsHeader& current, std::uint8_t state);

  // --- project bytes: length bytes from byte offset of a project, following its chain ---
  bool ReadChainBytes(const FsHeader& h, const std::vector<int>& chain, std::uint64_t offset,
                      std::uint8_t* out, std::size_t length);
  bool WriteBlock(const FsHeader& h, int block, std::span<const std::uint8_t> data);

  // --- crash-safe tables ---
  enum class OpenResult { Ok, ReadFailed, NoFileSystem, Unusable };
  // Reads the tables and finishes what a power cut interrupted: a pending copy is written back
  // where it applies (a format's pin files first) and retired where it does not (CopyApplies), a
  // collate under way is finished, and on tables in a state
  // Vaultdesk writes, blocks no chain owns and map entries past the block count are freed.
  // Tables in a state of the firmware's are left as they are. *why says what makes an unusable
  // medium unusable.
  OpenResult Open(FsTables& t, std::string* why = nullptr);
  // onMedium: the tables as they are on the medium; becomes next on success. busy: the state
  // byte while the tables are rewritten (kStateStoring for a store).
  bool Commit(FsTables& onMedium, FsTables next, CommitKind kind = CommitKind::Tables,
              std::uint8_t busy = kStateCommitting);
  // The fresh tables of a format over what is there (the quantity table is kept); on the card
  // the pin files are written in between.
  bool Format(FsTables& onMedium, const FsHeader& fresh);
  // A medium without projects is left as it is (true, nothing written). Otherwise every used
  // block moves down into the lowest free block, in block order, so that no chain ever runs
  // down; each move goes through the chain that owns the block, and a block the committed tables
  // still use is overwritten only after the moves before it are committed. Map entries no chain
  // owns are freed first, in the first commit. A project whose chain runs down
  // already (left so by another program) first moves whole into free blocks, when there is room,
  // and otherwise stays as it is. committed: the tables on the medium, as for Commit; tables
  // that fail CheckTables are not collated (false).
  bool Collate(FsTables& committed);
  // Deletes the slots (DeleteFromMedium), commits and collates.
  bool Delete(FsTables& committed, std::vector<int> slots);

  // The copy, when one is there and passes its check; false only when it cannot be read.
  bool ReadShadow(std::optional<TablesCopy>& shadow);

 private:
  bool Sync();
  bool Fail();
  void Step();
  bool WriteShadow(const FsTables& t, CommitKind kind, const FsTables& replaced);
  bool MarkShadowApplied();
  bool ApplyTables(FsTables& onMedium, const FsTables& next, std::uint8_t busy);
  bool FinishFormat(const TablesCopy& shadow, std::string* why);

  CProgrammerInfo& unit_;
  Medium medium_;
  Progress* progress_;
  PinWriter pins_;
  std::vector<std::uint8_t> shadow_;  // the copy as last written or read, to mark it applied
};

// The CF card's presence check: clears the unit's card and its sizes when it is gone.
bool CheckCfPresent(CProgrammerInfo& unit);

}  // namespace fb::vault
