#include "vaultdesk/core/medium_io.h"

#include <algorithm>
#include <cstring>

#include "base/ccrc.h"

namespace fb::vault {

namespace {

using wirebus::kCfSector;
using wirebus::kMaxCfCall;
using wirebus::kMaxFlashCall;

std::uint64_t BlockAddress(const FsHeader& h, int block) {
  return kDataStart + std::uint64_t(static_cast<std::uint64_t>(block)) * h.BlockSize();
}

}  // namespace

bool CheckCfPresent(CProgrammerInfo& unit) {
  wirebus::_ATADEVICE ata;
  bool ok = unit.bus && unit.bus->InitCf(&ata, 0) && ata.Status() != wirebus::kCfNoCard && ata.Present();
  if (!ok) {
    if (unit.bus) unit.bus->SnSync();
    unit.cfPresent = false;
    unit.cf = MediumInfo{};
  }
  return ok;
}

bool MediumIo::Sync() {
  if (!unit_.bus) return false;
  unit_.bus->SnSync();
  return true;
}

bool MediumIo::Fail() {
  if (unit_.bus) unit_.bus->SnSync();
  return false;
}

void MediumIo::Step() {
  if (progress_) progress_->StepProgress();
}

bool MediumIo::ReadFlash(std::uint8_t* buffer, std::size_t length, std::uint32_t address) {
  if (!Sync()) return false;
  for (std::size_t done = 0; done < length;) {
    std::size_t n = std::min(length - done, kMaxFlashCall);
    if (!unit_.bus->ReadFlashData(buffer + done, static_cast<int>(n), address + static_cast<std::uint32_t>(done)))
      return Fail();
    done += n;
    Step();
  }
  return true;
}

bool MediumIo::WriteFlashVerified(const std::uint8_t* data, std::size_t length,
                                  std::uint32_t address, bool erase) {
  if (!Sync()) return false;
  if (erase) {
    // Callers pass sector starts; every sector the range touches is erased.
    std::uint64_t end = std::uint64_t{address} + std::max<std::size_t>(length, 1);
    for (std::uint64_t a = address; a < end;) {
      if (!unit_.bus->EraseFlash(static_cast<std::uint32_t>(a))) return Fail();
      std::uint32_t size = wirebus::EraseSectorSize(static_cast<std::uint32_t>(a));
      a = a - a % size + size;
    }
  }
  std::vector<std::uint8_t> back;
  for (std::size_t done = 0; done < length;) {
    std::size_t n = std::min(length - done, kMaxFlashCall);
    std::uint32_t at = address + static_cast<std::uint32_t>(done);
    back.resize(n);
    if (!unit_.bus->WriteFlash(data + done, static_cast<int>(n), at) ||
        !unit_.bus->ReadFlashData(back.data(), static_cast<int>(n), at))
      return Fail();
    if (std::memcmp(back.data(), data + done, n) != 0) return false;
    done += n;
    Step();
  }
  return true;
}

bool MediumIo::ReadCfSectors(std::uint8_t* buffer, std::size_t length, std::uint32_t first) {
  if (!Sync() || !CheckCfPresent(unit_)) return false;
  for (std::size_t done = 0; done < length;) {
    std::size_t n = std::min(length - done, kMaxCfCall);
    if (!unit_.bus->ReadCf(buffer + done, static_cast<int>(n), first + static_cast<std::uint32_t>(done / kCfSector)))
      return Fail();
    done += n;
    Step();
  }
  return true;
}

bool MediumIo::WriteCfVerified(const std::uint8_t* data, std::size_t length, std::uint32_t first) {
  if (!Sync() || !CheckCfPresent(unit_)) return false;
  for (std::size_t done = 0; done < length;) {
    std::size_t n = std::min(length - done, kMaxCfCall);
    if (!unit_.bus->WriteCf(data + done, static_cast<int>(n), first + static_cast<std::uint32_t>(done / kCfSector)))
      return Fail();
    done += n;
    Step();
  }
  std::vector<std::uint8_t> back(std::min(length, kMaxCfCall));
  for (std::size_t done = 0; done < length;) {
    std::size_t n = std::min(length - done, kMaxCfCall);
    if (!unit_.bus->ReadCf(back.data(), static_cast<int>(n), first + static_cast<std::uint32_t>(done / kCfSector)))
      return Fail();
    if (std::memcmp(back.data(), data + done, n) != 0) return false;
    done += n;
  }
  return true;
}

bool MediumIo::ReadEeprom(std::uint8_t* buffer, std::size_t length, std::uint16_t address) {
  if (!Sync()) return false;
  if (!unit_.bus->ReadEeprom(buffer, static_cast<int>(length), address)) return Fail();
  return true;
}

bool MediumIo::WriteEepromVerified(const std::uint8_t* data, std::size_t length, std::uint16_t address) {
  if (!Sync()) return false;
  std::vector<std::uint8_t> back(length);
  if (!unit_.bus->WriteEeprom(data, static_cast<int>(length), address) ||
      !unit_.bus->ReadEeprom(back.data(), static_cast<int>(length), address))
    return Fail();
  return std::memcmp(back.data(), data, length) == 0;
}

// --- tables ---

bool MediumIo::ReadHeader(FsHeader& h) {
  const MediumPlaces& p = PlacesOf(medium_);
  return medium_ == Medium::Flash ? ReadEeprom(h.bytes.data(), kHeaderSize, static_cast<std::uint16_t>(p.header))
                                  : ReadCfSectors(h.bytes.data(), kHeaderSize, p.header);
}

bool MediumIo::ReadTables(FsTables& t) {
  const MediumPlaces& p = PlacesOf(medium_);
  t.quantity.bytes.assign(p.quantityBytes, 0xFF);
  t.slots.bytes.fill(0xFF);
  if (medium_ == Medium::Flash)
    return ReadEeprom(t.header.bytes.data(), kHeaderSize, static_cast<std::uint16_t>(p.header)) &&
           ReadEeprom(t.slots.bytes.data(), p.slotBytes, static_cast<std::uint16_t>(p.slots)) &&
           ReadEeprom(t.quantity.bytes.data(), p.quantityBytes, static_cast<std::uint16_t>(p.quantity));
  return ReadCfSectors(t.header.bytes.data(), kHeaderSize, p.header) &&
         ReadCfSectors(t.slots.bytes.data(), kSlotTableSize, p.slots) &&
         ReadCfSectors(t.quantity.bytes.data(), p.quantityBytes, p.quantity);
}

bool MediumIo::WriteHeader(const FsHeader& h) {
  const MediumPlaces& p = PlacesOf(medium_);
  return medium_ == Medium::Flash
             ? WriteEepromVerified(h.bytes.data(), kHeaderSize, static_cast<std::uint16_t>(p.header))
             : WriteCfVerified(h.bytes.data(), kHeaderSize, p.header);
}

bool MediumIo::WriteSlots(const SlotTable& s) {
  const MediumPlaces& p = PlacesOf(medium_);
  return medium_ == Medium::Flash
             ? WriteEepromVerified(s.bytes.data(), p.slotBytes, static_cast<std::uint16_t>(p.slots))
             : WriteCfVerified(s.bytes.data(), p.slotBytes, p.slots);
}

bool MediumIo::WriteQuantity(const QuantityTable& q) {
  const MediumPlaces& p = PlacesOf(medium_);
  if (q.bytes.size() != p.quantityBytes) return false;
  return medium_ == Medium::Flash
             ? WriteEepromVerified(q.bytes.data(), p.quantityBytes, static_cast<std::uint16_t>(p.quantity))
             : WriteCfVerified(q.bytes.data(), p.quantityBytes, p.quantity);
}

bool MediumIo::WriteState(const FsHeader& current, std::uint8_t state) {
  if (medium_ == Medium::Flash)
    return WriteEepromVerified(&state, 1, static_cast<std::uint16_t>(PlacesOf(medium_).header + 31));
  // The card writes the header's whole sector again; one torn there is mended from the copy.
  FsHeader h = current;
  h.SetState(state);
  return WriteHeader(h);
}

// --- project bytes ---

bool MediumIo::ReadChainBytes(const FsHeader& h, const std::vector<int>& chain, std::uint64_t offset,
                              std::uint8_t* out, std::size_t length) {
  const std::uint64_t bs = h.BlockSize();
  if (bs == 0) return false;
  while (length > 0) {
    std::uint64_t index = offset / bs, within = offset % bs;
    if (index >= chain.size()) return false;
    // Blocks that follow one another on the medium are read in one go.
    std::uint64_t run = 1;
    while (index + run < chain.size() && chain[index + run] == chain[index + run - 1] + 1) ++run;
    std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(length, run * bs - within));
    std::uint64_t at = BlockAddress(h, chain[static_cast<std::size_t>(index)]) + within;
    bool ok;
    if (medium_ == Medium::Flash) {
      ok = ReadFlash(out, n, static_cast<std::uint32_t>(at));
    } else if (at % kCfSector == 0) {
      ok = ReadCfSectors(out, n, static_cast<std::uint32_t>(at / kCfSector));
    } else {
      // An offset inside a sector: read from the sector's start.
      std::vector<std::uint8_t> tmp(n + at % kCfSector);
      ok = ReadCfSectors(tmp.data(), tmp.size(), static_cast<std::uint32_t>(at / kCfSector));
      if (ok) std::memcpy(out, tmp.data() + at % kCfSector, n);
    }
    if (!ok) return false;
    out += n;
    offset += n;
    length -= n;
  }
  return true;
}

bool MediumIo::WriteBlock(const FsHeader& h, int block, std::span<const std::uint8_t> data) {
  std::uint64_t at = BlockAddress(h, block);
  if (data.size() > h.BlockSize()) return false;
  return medium_ == Medium::Flash
             ? WriteFlashVerified(data.data(), data.size(), static_cast<std::uint32_t>(at), true)
             : WriteCfVerified(data.data(), data.size(), static_cast<std::uint32_t>(at / kCfSector));
}

// --- crash-safe tables ---

namespace {

// The copy: magic, medium, pending mark, layout, 0, payload length (LE), check value (BE); then
// the payload: the commit's kind and the tables. The FLASH's copy leaves out what its tables
// always hold there: map entries from 64 on (0xFF: a FLASH has at most 60 blocks) and slot
// entries from 64 on (never used). In the layout with the replaced tables a trailer follows:
// their check values, and a check value of those and of the payload's (BE). An earlier version's
// copy (layout 0) ends with the payload; it still reads, without the trailer.
constexpr std::uint8_t kShadowMagic[4] = {'B', 'F', 'S', 'J'};
constexpr std::size_t kShadowHead = 16;
constexpr std::size_t kShadowPendingAt = 5;
constexpr std::size_t kShadowLayoutAt = 6;
constexpr std::uint8_t kLayoutWithoutReplaced = 0, kLayoutWithReplaced = 1;
constexpr std::size_t kShadowTrailer = 12;
constexpr std::uint8_t kShadowPending = 0xFF, kShadowApplied = 0x00;
constexpr std::size_t kFlashMapKept = 32 + kMaxFlashFiles;  // header bytes kept before the last

std::size_t ShadowPayload(Medium m) {
  const MediumPlaces& p = PlacesOf(m);
  const std::size_t header = m == Medium::Flash ? kFlashMapKept + 1 : kHeaderSize;
  return 1 + header + p.slotBytes + p.quantityBytes;
}

bool AllFree(std::span<const std::uint8_t> bytes) {
  return std::all_of(bytes.begin(), bytes.end(), [](std::uint8_t b) { return b == 0xFF; });
}

void PutBigEndian(std::uint8_t* at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) at[i] = static_cast<std::uint8_t>(v >> (24 - 8 * i));
}

std::uint32_t BigEndian(const std::uint8_t* at) {
  std::uint32_t v = 0;
  for (int i = 0; i < 4; ++i) v = v << 8 | at[i];
  return v;
}

// The trailer's own check covers the payload's too, so that a trailer an earlier copy left behind
// never passes for this one's.
std::uint32_t TrailerCheck(std::span<const std::uint8_t> trailer, std::uint32_t payloadCheck) {
  std::uint8_t bytes[12];
  std::copy_n(trailer.begin(), 8, bytes);
  PutBigEndian(bytes + 8, payloadCheck);
  return CCRC::Signature(bytes);
}

bool Busy(std::uint8_t state) { return state == kStateCommitting || state == kStateStoring; }

}  // namespace

ReplacedTables ChecksOf(Medium m, const FsTables& t) {
  return {CCRC::Signature(std::span(t.slots.bytes).first(PlacesOf(m).slotBytes)), CCRC::Signature(t.quantity.bytes)};
}

std::vector<std::uint8_t> EncodeTablesCopy(Medium m, const FsTables& t, CommitKind kind, const FsTables* replaced) {
  const MediumPlaces& p = PlacesOf(m);
  std::vector<std::uint8_t> payload{static_cast<std::uint8_t>(kind)};
  if (m == Medium::Flash) {
    if (!AllFree(std::span(t.header.bytes).subspan(kFlashMapKept, kHeaderSize - 1 - kFlashMapKept)) ||
        !AllFree(std::span(t.slots.bytes).subspan(p.slotBytes)))
      return {};
    payload.insert(payload.end(), t.header.bytes.begin(), t.header.bytes.begin() + kFlashMapKept);
    payload.push_back(t.header.bytes[kHeaderSize - 1]);
  } else {
    payload.insert(payload.end(), t.header.bytes.begin(), t.header.bytes.end());
  }
  payload.insert(payload.end(), t.slots.bytes.begin(), t.slots.bytes.begin() + static_cast<std::ptrdiff_t>(p.slotBytes));
  payload.insert(payload.end(), t.quantity.bytes.begin(), t.quantity.bytes.end());
  if (payload.size() != ShadowPayload(m)) return {};
  std::vector<std::uint8_t> out(kShadowHead, 0);
  std::memcpy(out.data(), kShadowMagic, 4);
  out[4] = static_cast<std::uint8_t>(m);
  out[kShadowPendingAt] = kShadowPending;
  out[kShadowLayoutAt] = replaced ? kLayoutWithReplaced : kLayoutWithoutReplaced;
  std::uint32_t n = static_cast<std::uint32_t>(payload.size());
  for (int i = 0; i < 4; ++i) out[8 + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(n >> (8 * i));
  const std::uint32_t crc = CCRC::Signature(payload);
  PutBigEndian(out.data() + 12, crc);
  out.insert(out.end(), payload.begin(), payload.end());
  if (replaced) {
    const ReplacedTables was = ChecksOf(m, *replaced);
    std::uint8_t trailer[kShadowTrailer];
    PutBigEndian(trailer, was.slots);
    PutBigEndian(trailer + 4, was.quantity);
    PutBigEndian(trailer + 8, TrailerCheck(trailer, crc));
    out.insert(out.end(), std::begin(trailer), std::end(trailer));
  }
  return out;
}

std::size_t TablesCopySize(Medium m) { return kShadowHead + ShadowPayload(m) + kShadowTrailer; }

std::optional<TablesCopy> DecodeTablesCopy(Medium m, std::span<const std::uint8_t> bytes) {
  const MediumPlaces& p = PlacesOf(m);
  const std::size_t payload = ShadowPayload(m);
  if (bytes.size() < kShadowHead + payload || std::memcmp(bytes.data(), kShadowMagic, 4) != 0 ||
      bytes[4] != static_cast<std::uint8_t>(m))
    return std::nullopt;
  std::uint32_t n = 0;
  for (int i = 0; i < 4; ++i) n |= std::uint32_t{bytes[8 + static_cast<std::size_t>(i)]} << (8 * i);
  const std::uint32_t crc = BigEndian(bytes.data() + 12);
  std::span<const std::uint8_t> body = bytes.subspan(kShadowHead, payload);
  if (n != payload || CCRC::Signature(body) != crc || body[0] > static_cast<std::uint8_t>(CommitKind::Collating))
    return std::nullopt;
  TablesCopy c;
  switch (bytes[kShadowLayoutAt]) {
    case kLayoutWithoutReplaced: break;
    case kLayoutWithReplaced: {
      if (bytes.size() < kShadowHead + payload + kShadowTrailer) return std::nullopt;
      // A trailer that fails its check is a copy cut while it was written: no copy at all.
      std::span<const std::uint8_t> trailer = bytes.subspan(kShadowHead + payload, kShadowTrailer);
      if (BigEndian(trailer.data() + 8) != TrailerCheck(trailer, crc)) return std::nullopt;
      c.replaces = ReplacedTables{BigEndian(trailer.data()), BigEndian(trailer.data() + 4)};
      break;
    }
    default: return std::nullopt;
  }
  c.kind = static_cast<CommitKind>(body[0]);
  c.pending = bytes[kShadowPendingAt] == kShadowPending;
  std::size_t at = 1;
  if (m == Medium::Flash) {
    c.tables.header.bytes.fill(kBlockFree);
    std::memcpy(c.tables.header.bytes.data(), body.data() + at, kFlashMapKept);
    c.tables.header.bytes[kHeaderSize - 1] = body[at + kFlashMapKept];
    at += kFlashMapKept + 1;
  } else {
    std::memcpy(c.tables.header.bytes.data(), body.data() + at, kHeaderSize);
    at += kHeaderSize;
  }
  c.tables.slots.bytes.fill(0xFF);
  std::memcpy(c.tables.slots.bytes.data(), body.data() + at, p.slotBytes);
  at += p.slotBytes;
  c.tables.quantity.bytes.assign(body.begin() + static_cast<std::ptrdiff_t>(at), body.end());
  return c;
}

bool CopyApplies(Medium m, const TablesCopy& copy, const FsTables& on, std::uint64_t capacity) {
  if (!CheckTables(m, copy.tables, capacity).empty()) return false;
  const auto slotBytes = static_cast<std::ptrdiff_t>(PlacesOf(m).slotBytes);
  const bool slotsNew =
      std::equal(on.slots.bytes.begin(), on.slots.bytes.begin() + slotBytes, copy.tables.slots.bytes.begin());
  const bool quantityNew = on.quantity == copy.tables.quantity;
  // Both tables written: at most the state byte was left (on the card, the header's whole sector).
  if (slotsNew && quantityNew) return true;
  if (copy.replaces) {
    // The commit's first write: the copy's header with the busy state.
    FsHeader busy = copy.tables.header;
    busy.SetState(on.header.State());
    const bool headerBusy = Busy(on.header.State()) && on.header == busy;
    const ReplacedTables now = ChecksOf(m, on);
    const bool slotsOld = now.slots == copy.replaces->slots, quantityOld = now.quantity == copy.replaces->quantity;
    return (slotsOld && quantityOld)        // cut in or before the header
           || (headerBusy && quantityOld)   // cut in the slot table
           || (headerBusy && slotsNew);     // cut in the quantity table
  }
  // A copy of the earlier layout does not say what it replaces. It goes over tables that say a
  // commit of ours is under way or that cannot stand by themselves; other tables stand, a
  // format's too: they may hold projects stored since.
  return Busy(on.header.State()) || !CheckTables(m, on, capacity).empty();
}

bool MediumIo::WriteShadow(const FsTables& t, CommitKind kind, const FsTables& replaced) {
  shadow_ = EncodeTablesCopy(medium_, t, kind, &replaced);
  if (shadow_.empty()) return false;
  return medium_ == Medium::Flash ? WriteEepromVerified(shadow_.data(), shadow_.size(), kFlashShadowAddress)
                                  : WriteCfVerified(shadow_.data(), shadow_.size(), kCfShadowSector);
}

bool MediumIo::MarkShadowApplied() {
  if (medium_ == Medium::Flash) {
    // One byte: the rest of the copy stays as it is.
    const std::uint8_t applied = kShadowApplied;
    return WriteEepromVerified(&applied, 1, static_cast<std::uint16_t>(kFlashShadowAddress + kShadowPendingAt));
  }
  if (shadow_.size() < kCfSector) return false;
  shadow_[kShadowPendingAt] = kShadowApplied;
  return WriteCfVerified(shadow_.data(), kCfSector, kCfShadowSector);
}

bool MediumIo::ReadShadow(std::optional<TablesCopy>& shadow) {
  std::vector<std::uint8_t> bytes(TablesCopySize(medium_));
  bool ok = medium_ == Medium::Flash ? ReadEeprom(bytes.data(), bytes.size(), kFlashShadowAddress)
                                     : ReadCfSectors(bytes.data(), bytes.size(), kCfShadowSector);
  if (!ok) return false;
  shadow = DecodeTablesCopy(medium_, bytes);
  if (shadow) shadow_ = std::move(bytes);
  return true;
}

bool MediumIo::ApplyTables(FsTables& onMedium, const FsTables& next, std::uint8_t busy) {
  if (!(onMedium == next)) {
    FsHeader busyHeader = next.header;
    busyHeader.SetState(busy);
    if (!(onMedium.header == busyHeader) && !WriteHeader(busyHeader)) return false;
    onMedium.header = busyHeader;
    if (!(onMedium.slots == next.slots) && !WriteSlots(next.slots)) return false;
    onMedium.slots = next.slots;
    if (!(onMedium.quantity == next.quantity) && !WriteQuantity(next.quantity)) return false;
    onMedium.quantity = next.quantity;
    if (!WriteState(busyHeader, kStateConsistent)) return false;
    onMedium.header.SetState(kStateConsistent);
  }
  return MarkShadowApplied();
}

bool MediumIo::Commit(FsTables& onMedium, FsTables next, CommitKind kind, std::uint8_t busy) {
  next.header.SetState(kStateConsistent);
  // Map entries past the block count stay free; slot entries past the medium's are not kept.
  for (int b = next.header.Blocks(); b < static_cast<int>(kMapEntries); ++b) next.header.SetMap(b, kBlockFree);
  std::fill(next.slots.bytes.begin() + static_cast<std::ptrdiff_t>(PlacesOf(medium_).slotBytes), next.slots.bytes.end(), 0xFF);
  if (!WriteShadow(next, kind, onMedium)) return false;
  if (kind == CommitKind::Format && medium_ == Medium::Cf && !(pins_ && pins_(*this))) return false;
  return ApplyTables(onMedium, next, busy);
}

bool MediumIo::Format(FsTables& onMedium, const FsHeader& fresh) {
  FsTables next = onMedium;
  next.header = fresh;
  next.slots.bytes.fill(0xFF);
  if (next.quantity.bytes.size() != PlacesOf(medium_).quantityBytes)
    next.quantity.bytes.assign(PlacesOf(medium_).quantityBytes, 0xFF);
  if (!Commit(onMedium, next, CommitKind::Format)) return false;
  if (medium_ == Medium::Cf) return true;
  // The FLASH's whole slot table reads cleared again, as a format leaves it.
  const MediumPlaces& p = PlacesOf(medium_);
  std::vector<std::uint8_t> cleared(kSlotTableSize - p.slotBytes, 0xFF);
  return WriteEepromVerified(cleared.data(), cleared.size(), kFlashShadowAddress);
}

bool MediumIo::FinishFormat(const TablesCopy& shadow, std::string* why) {
  if (shadow.kind != CommitKind::Format || medium_ != Medium::Cf) return true;
  if (pins_) return pins_(*this);
  if (why) *why = "a format was cut short and its pin files are still to be written";
  return false;
}

MediumIo::OpenResult MediumIo::Open(FsTables& t, std::string* why) {
  if (!ReadTables(t)) return OpenResult::ReadFailed;
  std::optional<TablesCopy> shadow;
  if (!ReadShadow(shadow)) return OpenResult::ReadFailed;
  const std::uint64_t capacity = unit_.InfoOf(medium_).capacity;
  bool pending = shadow && shadow->pending;
  if (pending && !CopyApplies(medium_, *shadow, t, capacity)) {
    // The tables moved on since the copy was made, or the copy is not sound: the tables stand,
    // and the copy is retired so that nothing applies it later.
    if (!MarkShadowApplied()) return OpenResult::ReadFailed;
    pending = false;
  }
  if (pending) {
    // A commit was cut short, or a write of it torn: its copy holds what it was writing.
    if (!FinishFormat(*shadow, why)) return pins_ ? OpenResult::ReadFailed : OpenResult::Unusable;
    if (!ApplyTables(t, shadow->tables, kStateCommitting)) return OpenResult::ReadFailed;
  } else if (t.header.State() != kStateConsistent && WrittenByVaultdesk(t.header.State()) &&
             t.header.HasSignature() && CheckTables(medium_, t, capacity).empty()) {
    // Busy without a pending copy: cut before the copy was whole, so these are the old tables.
    FsTables next = t;
    (void)RepairFreeBlocks(next);
    if (!Commit(t, next)) return OpenResult::ReadFailed;
  }
  // Any other state byte is the firmware's: the tables are read as they are, nothing is written.
  if (!t.header.HasSignature()) return OpenResult::NoFileSystem;
  std::string problem = CheckTables(medium_, t, capacity);
  if (!problem.empty()) {
    if (why) *why = problem;
    return OpenResult::Unusable;
  }
  // A state the firmware wrote is the firmware's matter: nothing more is written.
  if (!WrittenByVaultdesk(t.header.State())) return OpenResult::Ok;
  FsTables repaired = t;
  if (RepairFreeBlocks(repaired) && !Commit(t, repaired)) return OpenResult::ReadFailed;
  // A collate under way is finished; so is one whose next copy was cut while being written, which
  // leaves no copy at all (on media Vaultdesk keeps, used blocks lie above free ones only then).
  bool collating = !shadow || shadow->kind == CommitKind::Collating;
  for (int s = 0; s < t.header.Files() && !collating; ++s) collating = !Ascends(ChainOf(t, s));
  if (collating && !Collate(t)) return OpenResult::ReadFailed;
  return OpenResult::Ok;
}

}  // namespace fb::vault
