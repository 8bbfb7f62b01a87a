#include "sim/core/block_file.h"

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <random>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "sim/core/state_file.h"

namespace fb::sim {

namespace {

// A block file starts with its mark and its tag (big-endian), so that a state file never takes
// another file's blocks for its own.
constexpr char kMark[8] = {'F', 'B', 'S', 'I', 'M', 'B', 'L', 'K'};
constexpr std::size_t kHeaderBytes = 16;
constexpr char kPlaceMark = '@';
constexpr int kFreshTagTries = 8;

void Header(std::uint64_t tag, std::uint8_t (&out)[kHeaderBytes]) {
  std::memcpy(out, kMark, sizeof kMark);
  for (int i = 0; i < 8; ++i) out[8 + i] = static_cast<std::uint8_t>(tag >> (56 - 8 * i));
}

std::uint64_t FreshTag() {
  thread_local std::mt19937_64 random{std::random_device{}()};
  std::uint64_t tag = 0;
  while (tag == 0) tag = random();
  return tag;
}

bool WriteAll(int fd, const std::uint8_t* bytes, std::size_t size, std::uint64_t at) {
  for (std::size_t done = 0; done < size;) {
    ssize_t n = ::pwrite(fd, bytes + done, size - done, static_cast<off_t>(at + done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (n == 0) errno = ENOSPC;
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  return true;
}

bool ReadAll(int fd, std::uint8_t* bytes, std::size_t size, std::uint64_t at) {
  for (std::size_t done = 0; done < size;) {
    ssize_t n = ::pread(fd, bytes + done, size - done, static_cast<off_t>(at + done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

// The open file's size when it starts with the header of tag; 0 otherwise.
std::uint64_t CheckedSize(int fd, std::uint64_t tag) {
  struct stat st {};
  std::uint8_t want[kHeaderBytes], got[kHeaderBytes];
  Header(tag, want);
  if (::fstat(fd, &st) != 0 || static_cast<std::uint64_t>(st.st_size) < kHeaderBytes ||
      !ReadAll(fd, got, kHeaderBytes, 0) || std::memcmp(want, got, kHeaderBytes) != 0)
    return 0;
  return static_cast<std::uint64_t>(st.st_size);
}

}  // namespace

std::string BlockTagText(std::uint64_t tag) {
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(tag));
  return text;
}

std::uint64_t ParseBlockTag(std::string_view text) {
  std::uint64_t tag = 0;
  if (text.size() != 16) return 0;
  auto r = std::from_chars(text.data(), text.data() + text.size(), tag, 16);
  return r.ec == std::errc() && r.ptr == text.data() + text.size() ? tag : 0;
}

std::filesystem::path BlockFilePath(const std::filesystem::path& folder, const std::string& stem, std::uint64_t tag) {
  return folder / (stem + "-" + BlockTagText(tag) + ".blocks");
}

std::uint64_t BlockFileTagOf(std::string_view name, std::string_view stem) {
  constexpr std::string_view kEnding = ".blocks";
  if (name.size() != stem.size() + 1 + 16 + kEnding.size() || !name.starts_with(stem) || name[stem.size()] != '-' ||
      !name.ends_with(kEnding))
    return 0;
  const std::string_view tag = name.substr(stem.size() + 1, 16);
  // Written in lower case only: another spelling is not this file's name.
  if (tag.find_first_not_of("0123456789abcdef") != std::string_view::npos) return 0;
  return ParseBlockTag(tag);
}

BlockFileHandle::~BlockFileHandle() {
  if (fd_ >= 0) ::close(fd_);
}

// --- writing ---

bool BlockFileWriter::Open() {
  if (tag_ != 0) {
    // The file the state names: appended to, when it is still whole.
    fd_ = OpenFolderFile(Path(), O_RDWR, nullptr);
    if (fd_ >= 0 && (end_ = CheckedSize(fd_, tag_)) != 0) {
      start_ = end_;
      return true;
    }
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }
  // A fresh file: made exclusively, so nothing planted under its name is written through.
  std::string error;
  for (int i = 0; i < kFreshTagTries && fd_ < 0; ++i) {
    tag_ = FreshTag();
    fd_ = OpenFolderFile(Path(), O_RDWR | O_CREAT | O_EXCL, &error);
  }
  if (fd_ < 0) {
    error_ = error;
    return false;
  }
  made_ = true;
  std::uint8_t header[kHeaderBytes];
  Header(tag_, header);
  if (!WriteAll(fd_, header, kHeaderBytes, 0)) {
    error_ = "cannot write " + Path().string() + ": " + std::strerror(errno);
    return false;
  }
  start_ = end_ = kHeaderBytes;
  return true;
}

std::string BlockFileWriter::Keep(const MemoryBlock& block) {
  if (!error_.empty() || (fd_ < 0 && !Open())) return {};
  const std::vector<std::uint8_t>& bytes = block.Bytes();
  BlockPlace place = block.Place();
  // A block is written again when its bytes are not in this file, or when another block of the
  // state (a copy of it) names its place already: a place named twice reads as damage.
  if (place.file != tag_ || place.offset < kHeaderBytes || place.offset + bytes.size() > end_ ||
      offsets_.count(place.offset)) {
    if (!WriteAll(fd_, bytes.data(), bytes.size(), end_)) {
      error_ = "cannot write " + Path().string() + ": " + std::strerror(errno);
      return {};
    }
    moved_.emplace_back(&block, block.Place());
    place = {tag_, end_};
    block.SetPlace(place);
    end_ += bytes.size();
  }
  offsets_.insert(place.offset);
  named_ = true;
  namedBytes_ += bytes.size();
  return kPlaceMark + std::to_string(place.offset);
}

bool BlockFileWriter::Finish(std::string* error) {
  if (error_.empty()) return true;
  if (error) *error = error_;
  Abandon();
  return false;
}

void BlockFileWriter::Abandon() {
  // The blocks this save wrote are named by no state: they lie where the next save may append.
  for (const auto& [block, before] : moved_) block->SetPlace(before);
  moved_.clear();
  if (made_) {
    ::unlink(Path().c_str());
    made_ = false;
  } else if (fd_ >= 0 && ::ftruncate(fd_, static_cast<off_t>(start_)) == 0) {
    end_ = start_;
  }
  // Should the cut fail, the next save appends after what this one left, which no state names.
}

// --- reading ---

bool BlockFileReader::Open() {
  if (tried_) return fd_ >= 0;
  tried_ = true;
  if (tag_ == 0) {
    problem_ = "the state names blocks but no block file";
    return false;
  }
  const std::filesystem::path file = Path();
  fd_ = OpenFolderFile(file, O_RDONLY, &problem_);
  if (fd_ < 0) return false;
  if ((size_ = CheckedSize(fd_, tag_)) == 0) {
    problem_ = file.string() + ": not the block file its state names";
    ::close(fd_);
    fd_ = -1;
    return false;
  }
  return true;
}

bool BlockFileReader::Take(std::string_view value, std::size_t size, MemoryBlock& block) {
  if (value.empty() || value.front() != kPlaceMark) return inline_.Take(value, size, block);
  value.remove_prefix(1);
  std::uint64_t offset = 0;
  auto r = std::from_chars(value.data(), value.data() + value.size(), offset);
  if (r.ec != std::errc() || r.ptr != value.data() + value.size()) return false;
  if (!Open()) return false;
  // Checked before anything is read: what a state takes is bounded by its block file.
  if (offset < kHeaderBytes || offset > size_ || size > size_ - offset) {
    problem_ = Path().string() + ": does not hold a block its state names";
    return false;
  }
  if (!offsets_.insert(offset).second) {
    problem_ = Path().string() + ": its state names the block at " + std::to_string(offset) + " twice";
    return false;
  }
  if ((taken_ += size) > size_ - kHeaderBytes) {
    problem_ = Path().string() + ": its state names more blocks than the file holds";
    return false;
  }
  std::vector<std::uint8_t> bytes(size);
  if (!ReadAll(fd_, bytes.data(), size, offset)) {
    problem_ = Path().string() + ": does not hold a block its state names";
    return false;
  }
  block = MemoryBlock(std::move(bytes));
  block.SetPlace({tag_, offset});
  return true;
}

}  // namespace fb::sim
