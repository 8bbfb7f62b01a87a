// The file level: listing a medium's projects, reading one back, storing and adding projects.

#include <algorithm>
#include <cstdio>
#include <strings.h>

#include "libs/offline_image/image_checksum.h"
#include "libs/offline_image/image_format.h"
#include "vaultdesk/core/vault_core.h"

namespace fb::vault {

namespace {

// "复件" in the code page the images carry their names in.
constexpr char kCopyOf[] = "\xB8\xB4\xBC\xFE";

// The sizes are compared first because strncasecmp looks at no more than a.size() bytes: without
// that test "Job" would equal "Job2".
bool SameNameIgnoringCase(const std::string& a, const std::string& b) {
  return a.size() == b.size() && strncasecmp(a.c_str(), b.c_str(), a.size()) == 0;
}

}  // namespace

// Looks at the rows of the last listing, not at the medium, so the answer is only as fresh as
// files_.
bool VaultCore::NameTaken(const std::string& name) const {
  return std::any_of(files_.begin(), files_.end(),
                     [&](const CProjectFileInfo& f) { return SameNameIgnoringCase(f.name, name); });
}

// Gives the project a name no row carries, comparing case and all, and rewrites its name record.
// Returns false, with the project untouched, when its own name is free. With base "A" and rows "A"
// and "复件 A", the first match gives "复件 A", the second "复件(1)A", which no row holds.
bool MakeCopyName(CProjectImage& project, const std::vector<CProjectFileInfo>& rows) {
  const std::string base = project.Name();
  std::string candidate = base;
  int j = 0;
  for (std::size_t i = 0; i < rows.size();) {
    if (rows[i].name == candidate) {
      char text[600];
      if (j == 0)
        std::snprintf(text, sizeof text, "%s %s", kCopyOf, base.c_str());
      else
        std::snprintf(text, sizeof text, "%s(%d)%s", kCopyOf, j, base.c_str());
      candidate = text;
      ++j;
      // A new candidate may equal a row already passed, so the search starts over.
      i = 0;
      continue;
    }
    ++i;
  }
  if (SameNameIgnoringCase(candidate, base)) return false;
  // At most 63 bytes go into the 64-byte field, so its last byte stays zero and ends the name.
  candidate.resize(std::min<std::size_t>(candidate.size(), 63));
  // The record is 3 leading bytes and the 64-byte field, 67 in all; byte 2 holds the field's size.
  // Filling with zeros first clears what a longer old name would leave behind.
  project.name.assign(67, 0);
  project.name[0] = offline::kRecName;
  project.name[2] = 64;
  std::copy(candidate.begin(), candidate.end(), project.name.begin() + 3);
  return true;
}

// Rebuilds files_ from the medium of each unit. The old rows go first and the new ones are set
// only after every unit was read, so a failure leaves the list empty, with medium_ already
// switched to m.
bool VaultCore::ReadDirectory(Medium m, bool announce) {
  if (!CheckProgrammerOpen()) return false;
  files_.clear();
  medium_ = m;
  std::vector<CProjectFileInfo> kept;
  bool first = true;
  bool ok = programmers_.ForEachUnit([&](CProgrammerInfo& u) {
    MediumIo io(u, m, &progress_);
    FsTables t;
    if (!OpenMedium(io, t, true)) return false;
    if (announce) feedback_.Status(m == Medium::Flash ? msg::kUpdatingFlashView : msg::kUpdatingCfView);
    std::vector<CProjectFileInfo> unitFiles;
    for (int s = 0; s < t.header.Files(); ++s) {
      CProjectFileInfo e;
      e.slot = s;
      std::vector<int> chain = ChainOf(t, s);
      e.size = chain.size() * t.header.BlockSize();
      // A project shorter than kHeadRead is read whole; the callback lets ParseHead fetch bytes
      // further along the same chain.
      std::vector<std::uint8_t> head(static_cast<std::size_t>(std::min<std::uint64_t>(e.size, kHeadRead)));
      if (!io.ReadChainBytes(t.header, chain, 0, head.data(), head.size())) return false;
      HeadResult r = ParseHead(head, m, e, [&](std::uint64_t offset, std::uint8_t* out, std::size_t n) {
        return io.ReadChainBytes(t.header, chain, offset, out, n);
      });
      if (r == HeadResult::ReadFailed) return false;
      // A bad name ends the whole listing, while a mismatch is only reported and the project still
      // gets its row.
      if (r == HeadResult::BadName) {
        feedback_.Status(msg::kHeadMismatch);
        return false;
      }
      if (r == HeadResult::Mismatch) feedback_.Status(msg::kHeadMismatch);
      e.quantityControlled = t.quantity.Get(s) != kNoQuantityLimit;
      unitFiles.push_back(std::move(e));
      progress_.StepProgress();
    }
    // A gang lists the projects that every unit holds.
    std::vector<CProjectFileInfo> next;
    // Keeps the names found on all units so far, in the order of the unit just read. If unit 0
    // holds A and B in slots 0 and 1, and unit 1 holds only B in slot 0, one row is left: B with
    // unitSlots {1, 0}.
    for (auto& e : unitFiles) {
      auto match = std::find_if(kept.begin(), kept.end(), [&](const CProjectFileInfo& k) { return k.name == e.name; });
      // The flag tells the first unit, where nothing is kept yet, from a later one where no common
      // project is left.
      if (!first && match == kept.end()) continue;
      // On the first unit match is kept.end() and must not be dereferenced.
      e.unitSlots = first ? std::vector<int>{} : match->unitSlots;
      e.unitSlots.push_back(e.slot);
      next.push_back(std::move(e));
    }
    kept = std::move(next);
    first = false;
    return true;
  });
  if (!ok) return false;
  files_ = std::move(kept);
  if (announce) feedback_.Status(msg::kUpdateDone);
  return true;
}

bool VaultCore::IsQuantityControlled(int row) {
  if (row < 0 || static_cast<std::size_t>(row) >= files_.size()) {
    feedback_.Status(msg::kLookupFailed);
    return false;
  }
  return files_[static_cast<std::size_t>(row)].quantityControlled;
}

bool VaultCore::IsProjectProtected(int row) {
  if (row < 0 || static_cast<std::size_t>(row) >= files_.size()) {
    feedback_.Status(msg::kLookupFailed);
    return false;
  }
  return files_[static_cast<std::size_t>(row)].protectedByPassword;
}

bool VaultCore::ReadProject(int row, std::vector<std::uint8_t>& image, std::uint16_t& quantity) {
  if (row < 0 || static_cast<std::size_t>(row) >= files_.size()) {
    feedback_.Status(msg::kLookupFailed);
    return false;
  }
  return ReadRowBytes(row, std::nullopt, image, &quantity);
}

// Reads the start of a row's project, or all of it when length is empty. Callers check row
// beforehand. A length beyond the chain is cut to the chain, so out can come back shorter than
// asked.
bool VaultCore::ReadRowBytes(int row, std::optional<std::uint64_t> length, std::vector<std::uint8_t>& out,
                             std::uint16_t* quantity) {
  CProgrammerInfo* unit = programmers_.Current();
  if (!unit) return false;
  MediumIo io(*unit, medium_, &progress_);
  FsTables t;
  if (!OpenMedium(io, t, false)) return false;
  // The entry's own unit: the first of its ring.
  const int slot = files_[static_cast<std::size_t>(row)].SlotOnUnit(0);
  // The tables were just read again and may hold fewer projects than the listing did.
  if (slot >= t.header.Files()) return false;
  std::vector<int> chain = ChainOf(t, slot);
  const std::uint64_t whole = chain.size() * t.header.BlockSize();
  out.resize(static_cast<std::size_t>(std::min(length.value_or(whole), whole)));
  if (quantity) *quantity = t.quantity.Get(slot);
  return io.ReadChainBytes(t.header, chain, 0, out.data(), out.size());
}

// Returns whether the check could be made, not its outcome: a damaged project gives true with
// e.damaged set. When reading fails, the row keeps its earlier marks.
bool VaultCore::CheckStoredProject(int row) {
  if (row < 0 || static_cast<std::size_t>(row) >= files_.size()) return false;
  CProjectFileInfo& e = files_[static_cast<std::size_t>(row)];
  std::vector<std::uint8_t> bytes;
  if (!e.infoAt) {
    // A record list longer than the head that was read: the whole project.
    if (!ReadRowBytes(row, std::nullopt, bytes, nullptr)) return false;
    CProjectImage project;
    // A project that cannot be parsed counts as damaged too. Offsets are in sectors on CF and in
    // bytes on flash.
    e.damaged = !ParseProject(project, bytes, medium_ == Medium::Cf ? OffsetUnit::Sectors : OffsetUnit::Bytes) ||
                !ChecksumHolds(project, bytes);
  } else {
    // The bytes before the information block and the checksum the block carries.
    const auto at = static_cast<std::size_t>(*e.infoAt);
    // With the block at 1000, 1008 bytes are read: the checksum covers 0 to 999 and is stored in
    // 1004 to 1007, high byte first. The size test catches a block running past the chain's end,
    // where out was cut short.
    if (!ReadRowBytes(row, at + 8, bytes, nullptr) || bytes.size() != at + 8) return false;
    const std::uint32_t stored = std::uint32_t{bytes[at + 4]} << 24 | std::uint32_t{bytes[at + 5]} << 16 |
                                 std::uint32_t{bytes[at + 6]} << 8 | bytes[at + 7];
    e.damaged = stored != offline::ImageChecksum(std::span(bytes).first(at));
  }
  e.checked = true;
  return true;
}

// Reads and parses a whole project, and marks its row checked as CheckStoredProject does. On
// false, project and quantity may already be filled and are not to be used.
bool VaultCore::ReadParsedProject(int row, CProjectImage& project, std::uint16_t& quantity) {
  std::vector<std::uint8_t> stored;
  if (!ReadProject(row, stored, quantity)) return false;
  if (!ParseProject(project, stored, medium_ == Medium::Cf ? OffsetUnit::Sectors : OffsetUnit::Bytes)) {
    feedback_.Status(msg::kProjectFormat);
    return false;
  }
  // Laid out again it would carry a fresh checksum: a damaged project is not read out as a sound one.
  CProjectFileInfo& e = files_[static_cast<std::size_t>(row)];
  e.checked = true;
  e.damaged = !ChecksumHolds(project, stored);
  if (e.damaged) feedback_.Message(msg::kStoredDamaged);
  return !e.damaged;
}

// Names, lays out and writes the project, then lists the medium again so that files_ shows it. The
// wait cursor is released on every way out.
bool VaultCore::StoreProject(CProjectImage& project, std::span<const std::uint8_t>) {
  feedback_.WaitCursor(true);
  (void)MakeCopyName(project, files_);
  const Medium m = medium_;
  feedback_.Status(m == Medium::Flash ? msg::kFlashLayout : msg::kCfLayout);
  std::vector<std::uint8_t> laid = BuildMediumImage(project, m);
  feedback_.Status(m == Medium::Flash ? msg::kFlashDownload : msg::kCfDownload);
  // A project without a quantity of its own is stored with the value that ReadDirectory takes as
  // not controlled.
  const std::uint16_t quantity = project.quantity.value_or(kNoQuantityLimit);
  if (!StoreOnMedium(m, laid, quantity)) {
    // A programmer gone once its medium was committing may hold the project: not known until it
    // is back and listed.
    feedback_.Status(commitBegun_ && ProgrammerGone() ? msg::kMayBeStored : msg::kDownloadFailed);
    feedback_.WaitCursor(false);
    return false;
  }
  // False here means only that the listing failed: the project is already on the medium.
  if (!ReadDirectory(m)) {
    feedback_.Status(msg::kViewFailed);
    feedback_.WaitCursor(false);
    return false;
  }
  feedback_.Status(msg::kDownloadDone);
  feedback_.WaitCursor(false);
  return true;
}

// Returns 1 when the project was stored and listed, otherwise 0. The image is parsed with byte
// offsets whatever the medium; StoreProject lays it out for medium_.
int VaultCore::AddProject(std::span<const std::uint8_t> image) {
  feedback_.Status(msg::kPreparing);
  CProjectImage project;
  if (!ParseProject(project, image, OffsetUnit::Bytes)) {
    feedback_.Status(msg::kProjectFormat);
    return 0;
  }
  // Laid out again, the project would get a fresh checksum: a changed byte is refused here, before
  // anything (a gang's format included) touches a medium.
  if (!ChecksumHolds(project, image)) {
    feedback_.Message(msg::kFileDamaged);
    feedback_.Status(msg::kImportFailed);
    return 0;
  }
  CProgrammerInfo* entry = programmers_.Current();
  const bool gang = entry && entry->gang;
  // A gang's medium is formatted before the store, so only a single programmer can hold the name.
  if (!gang && NameTaken(project.Name())) {
    feedback_.Message(msg::kSameName);
    return 0;
  }
  int steps = 0, format = 0;
  EstimateFormatSteps(medium_, format);
  // Formatting counts towards the total only for a gang; the store and listing estimates are added
  // on top.
  steps = gang ? format : 0;
  EstimateStoreSteps(image.size(), steps);
  EstimateDirectorySteps(steps);
  progress_.BeginProgress(steps);
  if (gang) {
    if (!FormatMedium()) {
      progress_.EndProgress();
      return 0;
    }
    // Puts the bar at the end of the formatting share, so the store starts from there.
    progress_.SetProgress(format);
  }
  int result = 0;
  if (StoreProject(project, image)) {
    feedback_.Status(msg::kImportDone);
    result = 1;
  }
  progress_.EndProgress();
  return result;
}

}  // namespace fb::vault
