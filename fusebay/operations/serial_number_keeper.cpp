#include "fusebay/operations/serial_number_keeper.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "base/folder_lock.h"
#include "base/text.h"
#include "fusebay/buffer/zone_buffer.h"
#include "fusebay/operations/serial_numbers.h"

namespace fb {

CSnNumberKeeper::CSnNumberKeeper(CZoneBuffer& buffer, std::function<bool()> builtInOn)
    : buffer_(buffer), builtInOn_(std::move(builtInOn)) {
  watch_ = buffer_.OnProtectedChange.Add([this](int, std::uint32_t) { Changed(); });
}

CSnNumberKeeper::~CSnNumberKeeper() { buffer_.OnProtectedChange.Remove(watch_); }

bool CSnNumberKeeper::Active() const {
  return keeping_ && builtInOn_() && buffer_.IfINCOn() && buffer_.GetINCStruct() == inc_;
}

std::vector<std::uint8_t> CSnNumberKeeper::Area() const {
  if (!buffer_.IfINCOn()) return {};
  return SnInitFileBytes(buffer_, buffer_.GetINCStruct(), nullptr).value_or(std::vector<std::uint8_t>{});
}

void CSnNumberKeeper::Keep() {
  inc_ = buffer_.GetINCStruct();
  next_ = Area();
  keeping_ = !next_.empty();
}

void CSnNumberKeeper::Forget() {
  keeping_ = false;
  next_.clear();
  synced_.clear();
  followers_.clear();
}

void CSnNumberKeeper::Follow(const std::filesystem::path& file) {
  if (file.empty() || std::find(followers_.begin(), followers_.end(), file) != followers_.end()) return;
  followers_.push_back(file);
}

bool CSnNumberKeeper::Place(const std::vector<std::uint8_t>& bytes) {
  const std::optional<SnAreaBytes> area = buffer_.IfINCOn() ? SnAreaBytesOf(buffer_, buffer_.GetINCStruct()) : std::nullopt;
  if (!area || area->length != bytes.size()) return false;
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

bool CSnNumberKeeper::SaveOne(const std::filesystem::path& file, const std::vector<std::uint8_t>& bytes,
                              std::string* error) {
  if (!SaveSnInitBytes(file, bytes, error)) return false;
  Synced(file, bytes);
  return true;
}

bool CSnNumberKeeper::Save(const std::filesystem::path& file, const std::vector<std::uint8_t>& bytes,
                           std::string* error) {
  if (!SaveOne(file, bytes, error)) return false;
  for (const std::filesystem::path& follower : followers_)
    if (follower != file && !SaveOne(follower, bytes, error)) return false;
  return true;
}

bool CSnNumberKeeper::Reserve(const std::filesystem::path& file, std::string* error) {
  std::vector<std::filesystem::path> files{file};
  for (const std::filesystem::path& follower : followers_)
    if (follower != file) files.push_back(follower);
  std::vector<std::filesystem::path> folders;
  for (const std::filesystem::path& f : files) folders.push_back(f.parent_path());
  return ReserveInFolders(folders, [&](std::string* error) { return TakeFrom(files, error); }, error);
}

bool CSnNumberKeeper::ShowFilesNumber(const std::filesystem::path& file) {
  const std::vector<std::uint8_t> area = Area();
  if (area.empty()) return false;
  const SnFileLook look = Look(file, area);
  return look.kind == SnFileLook::Kind::Foreign && Place(look.bytes);
}

bool CSnNumberKeeper::TakeFrom(const std::vector<std::filesystem::path>& files, std::string* error) {
  const std::filesystem::path& file = files.front();
  const std::vector<std::uint8_t> area = Area();
  if (area.empty()) {
    if (error) *error = "the serial-number area lies outside its zone";
    return false;
  }
  // A file carries the current number from one run to the next, whoever ran last; the file
  // numbered from speaks first.
  std::optional<SnFileLook> moved;
  for (const std::filesystem::path& f : files) {
    SnFileLook look = Look(f, area);
    if (look.kind == SnFileLook::Kind::Broken) {
      if (error) *error = look.error;
      return false;
    }
    if (look.kind == SnFileLook::Kind::Foreign && !moved) moved = std::move(look);
  }
  if (moved && !Place(moved->bytes)) {
    if (error) *error = "the number of the initial-value file " + file.string() + " cannot be placed in the buffer";
    return false;
  }
  std::vector<std::uint8_t> next;
  if (!buffer_.NextNumber(next)) {
    if (error) *error = "the serial-number area lies outside its zone";
    return false;
  }
  return Save(file, next, error);
}

std::string SnNumberText(const tgINCStruct& inc, const std::vector<std::uint8_t>& bytes) {
  if (!inc.IsNumber) return "\"" + std::string(bytes.begin(), bytes.end()) + "\"";
  std::string text;
  for (std::uint8_t b : bytes) text += (text.empty() ? "" : " ") + HexUpper(b, 2);
  return text;
}

}  // namespace fb
