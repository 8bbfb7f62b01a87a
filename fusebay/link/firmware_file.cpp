/*
 * Reads firmware files whole and gets their parts ready for the programmer's flash. The bytes from
 * ReadUpdateFile are checked by FileVersion and PartForThisProgrammer; PreparePart then copies one
 * part, measures it with LastUsedByte and stamps it. The functions keep no state, work in the
 * caller's buffers and report failure as false.
 */
#include "fusebay/link/firmware_file.h"

#include <algorithm>
#include <cstring>
#include <fstream>

#include "base/paths.h"
#include "base/ccrc.h"

namespace fb {

int LastUsedByte(std::span<const std::uint8_t> data, int limit) {
  if (data.empty() || limit < 0) return -1;
  // A limit past the end is cut to the last index: for the bytes 12 FF FF and limit 9 the search
  // starts at 2 and returns 0.
  int i = std::min(limit, static_cast<int>(data.size()) - 1);
  while (i >= 0 && data[static_cast<std::size_t>(i)] == 0xFF) --i;
  return i;
}

namespace firmware {

namespace {

int Digit(std::uint8_t c) { return c >= '0' && c <= '9' ? c - '0' : 0; }

}  // namespace

bool ReadProgramFile(std::string_view relative, std::vector<std::uint8_t>& bytes,
                     std::size_t maxSize) {
  bytes.clear();
  auto path = ExistingProgramPath(relative);
  std::error_code error;
  if (!path || !std::filesystem::is_regular_file(*path, error)) return false;
  std::uintmax_t size = std::filesystem::file_size(*path, error);
  // Checked before the resize, so an oversized file never costs its memory.
  if (error || size > maxSize) return false;
  bytes.resize(static_cast<std::size_t>(size));
  std::ifstream in(*path, std::ios::binary);
  if (!in) return false;
  if (size > 0 && !in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(size))) {
    bytes.clear();
    return false;
  }
  return true;
}

bool ReadUpdateFile(std::vector<std::uint8_t>& bytes) {
  // A little more than the layout is fine; a file many times larger is not an update file.
  constexpr std::size_t kMaxUpdateFile = 4 * kUpdateFileSize;
  if (!ReadProgramFile(kUpdateFileName, bytes, kMaxUpdateFile) || bytes.size() < kUpdateFileSize) {
    bytes.clear();
    return false;
  }
  return true;
}

bool FileVersion(std::span<const std::uint8_t> file, bool online, int& major, int& minor) {
  if (file.size() < kHeaderSize) return false;
  major = Digit(file[online ? kOnlineMajorAt : kOfflineMajorAt]);
  minor = Digit(file[online ? kOnlineMinorAt : kOfflineMinorAt]);
  return true;
}

bool VersionInBlock(std::span<const std::uint8_t> block, std::string_view text, int& major,
                    int& minor) {
  // For kOnlineTitle, 17 characters, this is 20: major at 17, separator at 18, minor at 19. The
  // separator may be any character, and the first match decides.
  const std::size_t need = text.size() + 3;  // the text, major, separator, minor
  for (std::size_t i = 0; i + need <= block.size(); ++i) {
    if (std::memcmp(block.data() + i, text.data(), text.size()) != 0) continue;
    major = Digit(block[i + text.size()]);
    minor = Digit(block[i + text.size() + 2]);
    return true;
  }
  return false;
}

bool PartForThisProgrammer(std::span<const std::uint8_t> file, bool online) {
  const std::size_t at = online ? kOnlinePartAt : kOfflinePartAt;
  int major = 0, minor = 0, titledMajor = 0, titledMinor = 0;
  // The size test comes first because subspan below requires the whole part header to lie inside
  // the file.
  if (file.size() < at + kPartHeaderSize || !FileVersion(file, online, major, minor)) return false;
  return VersionInBlock(file.subspan(at, kPartHeaderSize), online ? kOnlineTitle : kOfflineTitle, titledMajor,
                        titledMinor) &&
         titledMajor == major && titledMinor == minor;
}

bool PreparePart(std::span<const std::uint8_t> file, std::size_t partAt, std::span<std::uint8_t> buffer) {
  if (buffer.size() < kPartSize || file.size() < partAt + kPartSize) return false;
  std::copy_n(file.begin() + static_cast<std::ptrdiff_t>(partAt), kPartSize, buffer.begin());
  // The last used index plus one is a count, so a part of nothing but 0xFF gives 0 and is refused
  // below.
  const int n = LastUsedByte(buffer.first(kPartSize), static_cast<int>(kPartSize) - 1) + 1;
  // An empty part would get a negative length; one longer than its flash place would be cut
  // short under a stamp that covers bytes never written.
  if (n <= static_cast<int>(kPartHeaderSize) || n > static_cast<int>(kPartFlashLength)) return false;
  const std::size_t length = static_cast<std::size_t>(n) - kPartHeaderSize;
  std::uint8_t stamp[4];
  // The checksum starts after the part header, so writing the stamp into that header afterwards
  // does not change what it covers.
  CCRC().Calculate(buffer.data() + kPartHeaderSize, length, stamp);
  std::copy_n(stamp, 4, buffer.begin() + kStampAt);
  // A part used up to index 0x7FFF has n = 0x8000 and length 0x7F80, stored as 7F then 80.
  buffer[kStampLengthAt] = static_cast<std::uint8_t>(length >> 8);
  buffer[kStampLengthAt + 1] = static_cast<std::uint8_t>(length);
  return true;
}

}  // namespace firmware
}  // namespace fb
