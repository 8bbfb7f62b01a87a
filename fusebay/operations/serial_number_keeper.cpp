/*
 * Keeps the next serial number stable in the buffer and hands numbers out through an initial-value
 * file. Keep() snapshots the area and its definition; from then on the buffer's change callback
 * ends in Changed(), which either adopts the new bytes or writes the snapshot back. Reserve() runs
 * TakeFrom() under the folder lock: the file is weighed, a foreign number is placed in the area,
 * the count is worked out and the file is written. synced_ links these turns, since Look() and
 * GiveBack() judge the file by what was last recorded there.
 */
#include "fusebay/operations/serial_number_keeper.h"

#include <optional>
#include <utility>

#include "base/atomic_file.h"
#include "base/folder_lock.h"
#include "base/text.h"
#include "fusebay/buffer/zone_buffer.h"
#include "fusebay/operations/serial_numbers.h"

namespace fb {

CSnNumberKeeper::CSnNumberKeeper(CZoneBuffer& buffer, std::function<bool()> builtInOn)
    : buffer_(buffer), builtInOn_(std::move(builtInOn)) {
  watch_ = buffer_.OnProtectedChange.Add([this](int, std::uint32_t) { Changed(); });
}

// The callback captures this, so it has to be gone before the members it uses are.
CSnNumberKeeper::~CSnNumberKeeper() { buffer_.OnProtectedChange.Remove(watch_); }

// Comparing the whole definition stops an old number from being written into a redefined area;
// keeping pauses until Keep() runs again or the old definition returns.
bool CSnNumberKeeper::Active() const {
  return keeping_ && builtInOn_() && buffer_.IfINCOn() && buffer_.GetINCStruct() == inc_;
}

std::vector<std::uint8_t> CSnNumberKeeper::Area() const {
  if (!buffer_.IfINCOn()) return {};
  return SnInitFileBytes(buffer_, buffer_.GetINCStruct(), nullptr).value_or(std::vector<std::uint8_t>{});
}

// An area that yields no bytes leaves keeping_ false, so Changed() never restores an empty number.
void CSnNumberKeeper::Keep() {
  inc_ = buffer_.GetINCStruct();
  next_ = Area();
  keeping_ = !next_.empty();
  refused_.clear();
}

void CSnNumberKeeper::Forget() {
  keeping_ = false;
  next_.clear();
  synced_.clear();
  refused_.clear();
}

void CSnNumberKeeper::Refuse(const std::filesystem::path& file) { refused_.insert(file); }

bool CSnNumberKeeper::Place(const std::vector<std::uint8_t>& bytes) {
  const std::optional<SnAreaBytes> area = buffer_.IfINCOn() ? SnAreaBytesOf(buffer_, buffer_.GetINCStruct()) : std::nullopt;
  if (!area || area->length != bytes.size()) return false;
  // Must live across SetData: Changed() sees InNumberWrite() and adopts the bytes. Without it an
  // active keeper would take them for a foreign rewrite and put the old number back.
  const CZoneBuffer::NumberWrite taken(buffer_);
  return buffer_.SetData(area->zone, area->offset, area->length, bytes.data(), true);
}

void CSnNumberKeeper::Changed() {
  if (restoring_ || !Active()) return;
  const std::vector<std::uint8_t> area = Area();
  if (area.empty() || area == next_) return;
  if (buffer_.InNumberWrite()) {
    next_ = area;
    return;
  }
  const std::optional<SnAreaBytes> place = SnAreaBytesOf(buffer_, inc_);
  if (!place || place->length != next_.size()) return;
  // The SetData below can raise the same change event again; the flag makes that nested call
  // return at once.
  restoring_ = true;
  static_cast<void>(buffer_.SetData(place->zone, place->offset, place->length, next_.data(), true));
  restoring_ = false;
}

SnFileLook CSnNumberKeeper::Look(const std::filesystem::path& file, const std::vector<std::uint8_t>& area) const {
  SnFileLook look;
  switch (ReadSnInitBytes(file, area.size(), look.bytes, &look.error)) {
    case SnInitLoad::Missing: look.kind = SnFileLook::Kind::Missing; return look;
    case SnInitLoad::Failed: look.kind = SnFileLook::Kind::Broken; return look;
    case SnInitLoad::Loaded: break;
  }
  // The order decides who wins. With 05 last synced and 09 now in the area, a file holding 09 is
  // Same, one holding 05 is Ours and the area's 09 stands, and one holding 07 is Foreign and its
  // number replaces the area's.
  if (look.bytes == area)
    look.kind = SnFileLook::Kind::Same;
  else if (const auto ours = synced_.find(file); ours != synced_.end() && look.bytes == ours->second)
    look.kind = SnFileLook::Kind::Ours;
  else
    look.kind = SnFileLook::Kind::Foreign;
  return look;
}

void CSnNumberKeeper::Synced(const std::filesystem::path& file, std::vector<std::uint8_t> bytes) {
  synced_[file] = std::move(bytes);
}

bool CSnNumberKeeper::Save(const std::filesystem::path& file, const std::vector<std::uint8_t>& bytes,
                           std::string* error) {
  // A failed write leaves the earlier record in synced_, so the next Look() still compares with
  // the last known content.
  if (!SaveSnInitBytes(file, bytes, error)) return false;
  Synced(file, bytes);
  return true;
}

// With bytes 10 in the area, a step of 1 and a count of 3, first is 10 and next is 13. A count of
// 0 leaves both equal.
bool CSnNumberKeeper::Count(std::uint32_t count, SnTaken& taken) const {
  taken.first = taken.next = Area();
  if (taken.first.empty()) return false;
  for (std::uint32_t n = 0; n < count; ++n)
    if (!(n == 0 ? buffer_.NextNumber(taken.next) : buffer_.NextNumberAfter(taken.next))) return false;
  return true;
}

bool CSnNumberKeeper::Reserve(const std::filesystem::path& file, const SnTake& take, SnTaken* taken,
                              std::string* error) {
  return ReserveInFolder(file.parent_path(), [&](std::string* error) { return TakeFrom(file, take, taken, error); },
                         error);
}

// synced_ stays as it was: once placed, the number reads as Same in the reservation, or as Foreign
// again if the file has moved on meanwhile.
bool CSnNumberKeeper::ShowFilesNumber(const std::filesystem::path& file) {
  if (refused_.count(file)) return false;
  const std::vector<std::uint8_t> area = Area();
  if (area.empty()) return false;
  const SnFileLook look = Look(file, area);
  return look.kind == SnFileLook::Kind::Foreign && Place(look.bytes);
}

bool CSnNumberKeeper::TakeFrom(const std::filesystem::path& file, const SnTake& take, SnTaken* taken,
                               std::string* error) {
  // What a save of the file, killed half-way, left beside it: no other copy writes it now.
  (void)SweepStaleTemporaries(file);
  const std::vector<std::uint8_t> area = Area();
  if (area.empty()) {
    if (error) *error = "the serial-number area lies outside its zone";
    return false;
  }
  if (const auto refused = refused_.find(file); refused != refused_.end()) {
    // A refused file is tested again at each turn and leaves the set once it has no fault.
    if (const std::string fault = SnSharedFileFault(file, area.size()); !fault.empty()) {
      if (error) *error = fault;
      return false;
    }
    refused_.erase(refused);
  }
  // The file carries the current number from one run to the next, whoever ran last.
  SnFileLook look = Look(file, area);
  // Written anew with the area's number, whatever it holds now.
  if (take.replaceUnusable) {
    // Forcing Broken skips the Foreign branch, so the area's number is not replaced, and keeps
    // held false below, so the file is written.
    look.kind = SnFileLook::Kind::Broken;
  } else if (look.kind == SnFileLook::Kind::Broken) {
    if (error) *error = look.error;
    return false;
  }
  // Place() comes before Count() so that counting starts from the file's number. With 05 in the
  // area, 09 in the file, a step of 1 and a count of 1, the area becomes 09, first is 09 and the
  // file gets 0A.
  if (look.kind == SnFileLook::Kind::Foreign && !Place(look.bytes)) {
    if (error) *error = "the number of the initial-value file " + file.string() + " cannot be placed in the buffer";
    return false;
  }
  SnTaken got;
  if (!Count(take.count, got)) {
    if (error) *error = "the serial-number area lies outside its zone";
    return false;
  }
  // A file that holds the area's number already is left alone by a turn that takes none.
  const bool held = take.count == 0 && (look.kind == SnFileLook::Kind::Same || look.kind == SnFileLook::Kind::Foreign);
  // A caller's own writer bypasses Save(), so what it wrote has to be recorded here.
  if (take.write) {
    if (!take.write(held ? nullptr : &got.next, error)) return false;
    if (!held) Synced(file, got.next);
  } else if (!held && !Save(file, got.next, error)) {
    return false;
  }
  if (taken) *taken = std::move(got);
  return true;
}

bool CSnNumberKeeper::GiveBack(const std::filesystem::path& file, const std::vector<std::uint8_t>& first,
                               std::string* error) {
  return ReserveInFolder(
      file.parent_path(),
      [&](std::string* error) {
        const auto ours = synced_.find(file);
        std::vector<std::uint8_t> now;
        // If the reservation took 09 and left 0A, the file must still hold 0A for 09 to go back;
        // 0B means a later number is out. A file with no synced_ record is refused too.
        if (ours == synced_.end() || ReadSnInitBytes(file, first.size(), now, error) != SnInitLoad::Loaded ||
            now != ours->second) {
          if (error && error->empty()) *error = "another copy has numbered from " + file.string() + " since";
          return false;
        }
        // The file goes first: if it cannot be written, the area keeps its number.
        return Save(file, first, error) && Place(first);
      },
      error);
}

// Bytes appear in buffer order, whatever FromHigh says.
std::string SnNumberText(const tgINCStruct& inc, const std::vector<std::uint8_t>& bytes) {
  if (!inc.IsNumber) return "\"" + std::string(bytes.begin(), bytes.end()) + "\"";
  std::string text;
  for (std::uint8_t b : bytes) text += (text.empty() ? "" : " ") + HexUpper(b, 2);
  return text;
}

}  // namespace fb
