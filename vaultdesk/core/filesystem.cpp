// The file system commands: format, allocate, store, delete, collate.

#include <algorithm>
#include <fstream>

#include "base/paths.h"
#include "vaultdesk/core/vault_core.h"

namespace fb::vault {

namespace {

// Carries out the commands that change a medium's file system, on each unit of the current
// programmer's ring through ForEachUnit. A unit's tables are read into an FsTables, changed in
// memory and handed to MediumIo, which writes them. A store puts its data into free blocks first
// and commits the tables last, so the order of those steps must stay. The commands share medium_,
// the listed files_ and the progress control; a format empties files_, because its rows describe
// what was there before.
constexpr std::uint64_t kMaxPullUpBytes = (kCfPullDownSector - kCfPullUpSector) * 512;
// kDataStart is a byte address while the pin areas are given as sectors, hence the division before
// the subtraction.
constexpr std::uint64_t kMaxPullDownBytes = (kDataStart / 512 - kCfPullDownSector) * 512;

}  // namespace

// Works on the tables in memory alone. Every check comes before the first change, so a false
// return leaves t and info as they were. A block size of zero fails without setting message, so
// the caller has to preset it.
bool AllocateBlocks(MediumInfo& info, FsTables& t, std::uint64_t length, int& count,
                    std::vector<int>& blocks, int* message) {
  FsHeader& h = t.header;
  const std::uint64_t bs = h.BlockSize();
  if (bs == 0) return false;
  // Rounds up to whole blocks, and an empty project still takes one. With blocks of 65536 bytes, a
  // length of 150000 gives 215535 / 65536 = 3.
  const std::uint64_t need = std::max<std::uint64_t>(1, (length + bs - 1) / bs);
  if (info.free < length || need > static_cast<std::uint64_t>(h.FreeBlocks())) {
    if (message) *message = msg::kNoSpace;
    return false;
  }
  // Each file also needs an entry in the quantity table, so the smaller of the two limits holds.
  if (h.Files() >= std::min(kMaxFiles, t.quantity.Entries())) {
    if (message) *message = msg::kTooManyFiles;
    return false;
  }
  blocks.clear();
  for (int b = 0; b < h.Blocks() && blocks.size() < need; ++b)
    if (h.Map(b) == kBlockFree) blocks.push_back(b);
  // The header's free count was checked above, but the map decides: if it has fewer free entries
  // than the header says, nothing is allocated.
  if (blocks.size() < need) {
    if (message) *message = msg::kNoSpace;
    return false;
  }
  // Links each block to the next one: blocks 2, 5 and 7 give map[2] = 5, map[5] = 7 and map[7] =
  // kChainEnd.
  for (std::size_t i = 0; i < blocks.size(); ++i)
    h.SetMap(blocks[i], i + 1 < blocks.size() ? static_cast<std::uint8_t>(blocks[i + 1]) : kChainEnd);
  count = static_cast<int>(need);
  // The new file's slot is the old file count, so this must come before SetFiles raises it.
  t.slots.Set(h.Files(), blocks.front(), count);
  h.SetFreeBlocks(h.FreeBlocks() - count);
  h.SetFiles(h.Files() + 1);
  info.used += need * bs;
  // Free space was checked against the length, not the rounded-up size, so the unsigned
  // subtraction is capped. With 150000 free and three blocks of 65536 taken, it ends at 0 instead
  // of wrapping round.
  info.free -= std::min(info.free, need * bs);
  info.files = h.Files();
  return true;
}

// Handed to MediumIo as its pin writer, both for a format and for opening a card whose format was
// cut short. Each file is read whole and measured before its first sector is written. If the
// second file fails, the first has already been written.
bool VaultCore::WritePinFiles(MediumIo& io) {
  struct Pin {
    const char* name;
    std::uint32_t sector;
    std::uint64_t limit;
  } pins[] = {{"data\\PINs_PullUp.bit", kCfPullUpSector, kMaxPullUpBytes},
              {"data\\PINs_PullDown.bit", kCfPullDownSector, kMaxPullDownBytes}};
  for (const Pin& pin : pins) {
    auto path = ExistingProgramPath(pin.name);
    std::vector<std::uint8_t> bytes;
    std::ifstream in;
    if (path) in.open(*path, std::ios::binary);
    bool read = path && in.is_open();
    if (read) {
      bytes.assign(std::istreambuf_iterator<char>(in), {});
      read = !in.bad();
    }
    if (!read) {
      feedback_.MessageText("Failed to open" + ProgramFolder().string() + "\\" + pin.name);
      return false;
    }
    // A file larger than its place would run into the next one or the projects.
    if (bytes.size() > pin.limit) {
      feedback_.MessageText(feedback_.Text(msg::kPinFileTooLarge) + " " + pin.name);
      return false;
    }
    if (!bytes.empty() && !io.WriteCfVerified(bytes.data(), bytes.size(), pin.sector)) return false;
  }
  return true;
}

bool VaultCore::FormatMediumOf(CProgrammerInfo& unit, Medium m) {
  std::string why;
  // The new header is made before the medium is touched, so a capacity that MakeHeader refuses
  // costs no data.
  std::optional<FsHeader> fresh = MakeHeader(m, unit.InfoOf(m).capacity, &why);
  if (!fresh) {
    feedback_.MessageText(why);
    return false;
  }
  MediumIo io(unit, m, &progress_);
  io.SetPinWriter([this](MediumIo& card) { return WritePinFiles(card); });
  FsTables t;
  // What is there is replaced whole; a read that fails leaves the old tables out of the commit.
  if (!io.ReadTables(t)) return false;
  if (!io.Format(t, *fresh)) return false;
  ReadFsGeometry(*fresh, unit.InfoOf(m));
  return true;
}

bool VaultCore::FormatSelectedMedium(std::optional<Medium> m) {
  if (!m) {
    feedback_.Message(msg::kNoDisk);
    return false;
  }
  if (!feedback_.Confirm(feedback_.Text(*m == Medium::Cf ? msg::kFormatCfQuestion : msg::kFormatFlashQuestion)))
    return false;
  // Two steps a unit for FLASH and six for CF: a ring of two units with CF cards gives 12.
  int steps = 0;
  EstimateFormatSteps(*m, steps);
  progress_.BeginProgress(steps);
  bool missing = false;
  bool ok = programmers_.ForEachUnit([&](CProgrammerInfo& u) {
    if (!u.Has(*m)) {
      missing = true;
      return false;
    }
    feedback_.Status(*m == Medium::Cf ? msg::kFormattingCf : msg::kFormattingFlash);
    return FormatMediumOf(u, *m);
  });
  if (missing) {
    progress_.EndProgress();
    return false;
  }
  if (ok) {
    progress_.EndProgress();
    feedback_.Status(msg::kFormatDone);
  } else {
    feedback_.Status(msg::kFormatFailed);
    feedback_.Message(msg::kFormatFailed);
  }
  // Cleared after a failure as well, since a format that stopped part-way may already have
  // replaced the listed projects.
  files_.clear();
  return ok;
}

// Formats a whole gang again without asking, after a store that reached only part of it. It takes
// the medium from medium_, and for a programmer that is no gang it does nothing and reports
// success.
bool VaultCore::FormatMedium() {
  CProgrammerInfo* entry = programmers_.Current();
  if (!entry || !entry->gang) return true;
  const Medium m = medium_;
  bool ok = programmers_.ForEachUnit([&](CProgrammerInfo& u) {
    if (!u.Has(m)) return false;
    feedback_.Status(m == Medium::Cf ? msg::kFormattingCf : msg::kFormattingFlash);
    return FormatMediumOf(u, m);
  });
  feedback_.Status(ok ? msg::kFormatDone : msg::kFormatFailed);
  if (!ok) feedback_.Message(msg::kFormatFailed);
  files_.clear();
  return ok;
}

// Sets *wrote only once space is allocated and block writing is about to begin. A false return
// with *wrote unset therefore means this call wrote no project data to the unit.
bool VaultCore::StoreOnUnit(CProgrammerInfo& unit, Medium m, std::span<const std::uint8_t> image,
                            std::uint16_t quantity, bool* wrote) {
  MediumIo io(unit, m, &progress_);
  FsTables t;
  if (!OpenMedium(io, t, false)) return false;
  // The allocation is made in a copy, so that t still describes the medium; Commit needs both
  // states.
  FsTables next = t;
  MediumInfo& info = unit.InfoOf(m);
  ReadFsGeometry(t.header, info);
  int count = 0, message = 0;
  std::vector<int> blocks;
  if (!AllocateBlocks(info, next, image.size(), count, blocks, &message)) {
    if (message) {
      feedback_.Status(message);
      feedback_.Message(message);
    }
    return false;
  }
  *wrote = true;
  // The blocks are free in the tables on the medium: until the commit they stay as they were.
  const std::uint64_t bs = t.header.BlockSize();
  // The last block takes what remains: 150000 bytes in blocks of 65536 leave 150000 - 131072 =
  // 18928 for the third. An empty image gives its one block an empty span.
  for (std::size_t i = 0; i < blocks.size(); ++i) {
    std::uint64_t from = i * bs;
    std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(bs, image.size() - std::min<std::uint64_t>(from, image.size())));
    if (!io.WriteBlock(t.header, blocks[i], image.subspan(static_cast<std::size_t>(from), n))) return false;
  }
  // AllocateBlocks has already counted the new file, so its slot is Files() - 1.
  next.quantity.Set(next.header.Files() - 1, quantity);
  // From here a cut can leave the project stored: the medium finishes a commit its copy holds.
  commitBegun_ = true;
  if (!io.Commit(t, next, CommitKind::Tables, kStateStoring)) return false;
  ReadFsGeometry(t.header, info);
  return true;
}

// wroteAny separates a refusal before any writing, which leaves a gang's units alike, from a
// failure after it. If the first unit stores the project and the second has no space, the gang is
// formatted again.
bool VaultCore::StoreOnMedium(Medium m, std::span<const std::uint8_t> image, std::uint16_t quantity) {
  commitBegun_ = false;
  bool wroteAny = false;
  bool ok = programmers_.ForEachUnit([&](CProgrammerInfo& u) {
    bool wrote = false;
    bool r = StoreOnUnit(u, m, image, quantity, &wrote);
    wroteAny = wroteAny || wrote;
    return r;
  });
  CProgrammerInfo* entry = programmers_.Current();
  if (!ok && wroteAny && entry && entry->gang) {
    // Some units may hold the project and others not: a gang holds one project on every unit.
    feedback_.Message(msg::kGangFormattedAgain);
    (void)FormatMedium();
  }
  return ok;
}

bool VaultCore::CollateMedium(MediumIo& io) {
  FsTables committed;
  // Collate runs only on tables that OpenMedium has filled; unlike a store, this may offer to
  // format a medium without a file system.
  return OpenMedium(io, committed, true) && io.Collate(committed);
}

bool VaultCore::CollateSelectedMedium(std::optional<Medium> m) {
  if (!m) {
    feedback_.Message(msg::kCantFindDisk);
    return false;
  }
  progress_.BeginProgress(4);
  medium_ = *m;
  bool ok = programmers_.ForEachUnit([&](CProgrammerInfo& u) {
    if (!u.Has(*m)) return false;
    MediumIo io(u, *m, &progress_);
    bool r = CollateMedium(io);
    progress_.StepProgress();
    return r;
  });
  feedback_.Status(ok ? msg::kCollateDone : msg::kCollateFailed);
  progress_.EndProgress();
  return ok;
}

// The slots are those of this one unit; the caller works them out from the listed rows.
bool VaultCore::DeleteOnUnit(CProgrammerInfo& unit, Medium m, std::vector<int> slots) {
  MediumIo io(unit, m, &progress_);
  FsTables t;
  if (!OpenMedium(io, t, false)) return false;
  const bool ok = io.Delete(t, std::move(slots));
  // t holds what the medium holds, also after a failure part-way.
  ReadFsGeometry(t.header, unit.InfoOf(m));
  return ok;
}

// All checks and questions come before the first deletion, so a bad row, a wrong password or a No
// to any question leaves every medium unchanged. An empty passwordOk means no passwords are asked
// for.
bool VaultCore::DeleteSelectedProjects(const std::vector<int>& rows, const std::function<bool(int row)>& passwordOk) {
  if (rows.empty()) return false;
  std::string names;
  for (int r : rows) {
    // Checked for all rows here, because the loops below index files_ without checking again.
    if (r < 0 || static_cast<std::size_t>(r) >= files_.size()) {
      feedback_.Status(msg::kLookupFailed);
      return false;
    }
    names += (names.empty() ? "" : " ,") + NameForPeople(files_[static_cast<std::size_t>(r)].name);
  }
  if (!feedback_.Confirm(feedback_.Text(msg::kDeleteQuestion) + names + feedback_.Text(msg::kDeleteQuestionEnd)))
    return false;
  // Only once the person has said yes: the passwords, then the quantity-controlled projects.
  for (int r : rows) {
    const CProjectFileInfo& f = files_[static_cast<std::size_t>(r)];
    // Marked damaged: its password bytes may be what went bad, so that no password would match.
    // Asked about instead, by name, so that a project nobody can run or read out can still go.
    if (f.damaged) {
      if (!feedback_.Confirm(NameForPeople(f.name) + " " + feedback_.Text(msg::kDeleteDamaged))) return false;
    } else if (passwordOk && !passwordOk(r)) {
      feedback_.Status(msg::kDeleteFailed);
      return false;
    }
    if (f.quantityControlled && !feedback_.Confirm(NameForPeople(f.name) + " " + feedback_.Text(msg::kQuantityDelete)))
      return false;
  }
  feedback_.Status(msg::kDeleting);
  int steps = 0;
  EstimateDeleteSteps(steps, rows);
  // The directory is read again after a successful delete, so its steps belong in the same range,
  // and EndProgress comes only after that reading.
  EstimateDirectorySteps(steps);
  progress_.BeginProgress(steps);
  const Medium m = medium_;
  // Counts the units in the order ForEachUnit visits them. The same project can lie in a different
  // slot on each unit, and SlotOnUnit looks it up by this position, so it must advance once per
  // unit.
  std::size_t position = 0;
  bool ok = programmers_.ForEachUnit([&](CProgrammerInfo& u) {
    // Each unit deletes the slots it listed these projects in.
    std::vector<int> slots;
    for (int r : rows) slots.push_back(files_[static_cast<std::size_t>(r)].SlotOnUnit(position));
    ++position;
    bool r = DeleteOnUnit(u, m, slots);
    if (!r) feedback_.Status(msg::kDeleteFileFailed);
    return r;
  });
  if (ok) {
    feedback_.Status(msg::kDeleteDone);
    // The list afresh under the result, which stays until the next command.
    (void)ReadDirectory(m, false);
  } else {
    feedback_.Status(msg::kDeleteFailed);
  }
  progress_.EndProgress();
  return ok;
}

}  // namespace fb::vault
