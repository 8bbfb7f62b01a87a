/*
 * Models the flash as a sparse map from sector number to a 64 KiB block, where a missing entry
 * stands for a sector full of 0xFF. Programming creates entries, erasing removes them and reading
 * fills the gaps. Saving writes one line for each entry, and loading puts them back through
 * RestoreSector, which lets in only sectors of full size. The firmware version lookup reads its
 * part headers from this same flash.
 */
#include "sim/core/programmer_flash.h"

#include <algorithm>
#include <charconv>

#include "sim/core/state_bounds.h"
#include "sim/core/unit_state.h"

namespace fb::sim {

namespace {
constexpr std::string_view kSectorKey = "FlashSector.";
}

bool ProgrammerFlash::Contains(std::uint64_t address, std::uint64_t length) {
  // The subtraction avoids a sum that could overflow, and the first test keeps it from wrapping.
  // One byte at 0x3FFFFF fits, two do not; an empty range at the very end does.
  return address <= kSize && length <= kSize - address;
}

void ProgrammerFlash::EraseSector(std::uint32_t address) {
  if (address < kSize) sectors_.erase(address / kSectorSize);
}

void ProgrammerFlash::EraseRange(std::uint32_t address, std::uint32_t length) {
  for (std::uint64_t at = address, end = std::min<std::uint64_t>(std::uint64_t{address} + length, kSize);
       at < end;) {
    std::uint32_t index = static_cast<std::uint32_t>(at / kSectorSize);
    // Each pass ends at a sector boundary: 0x20 bytes from 0x1FFF0 take one pass up to 0x20000 and
    // a second for the first 0x10 bytes of sector 2.
    std::uint64_t stop = std::min<std::uint64_t>(end, std::uint64_t{index + 1} * kSectorSize);
    auto it = sectors_.find(index);
    if (it != sectors_.end()) {
      std::vector<std::uint8_t>& bytes = it->second.Change();
      std::fill(bytes.begin() + static_cast<std::ptrdiff_t>(at % kSectorSize),
                bytes.begin() + static_cast<std::ptrdiff_t>(stop - std::uint64_t{index} * kSectorSize), 0xFF);
      // Dropping a sector that is blank again makes the flash compare equal to one where it was
      // never programmed, and saves its line in the state file.
      if (std::all_of(bytes.begin(), bytes.end(), [](std::uint8_t b) { return b == 0xFF; })) sectors_.erase(it);
    }
    at = stop;
  }
}

void ProgrammerFlash::Program(std::uint32_t address, std::span<const std::uint8_t> data) {
  std::size_t i = 0;
  while (i < data.size()) {
    std::uint64_t at = std::uint64_t{address} + i;
    if (at >= kSize) break;
    auto& sector = sectors_[static_cast<std::uint32_t>(at / kSectorSize)].Change();
    // A sector new to the map must start erased, since bits can only be cleared below.
    if (sector.empty()) sector.assign(kSectorSize, 0xFF);
    // One sector at a time: NOR programming only clears bits.
    std::size_t within = static_cast<std::size_t>(at % kSectorSize);
    std::size_t n = std::min<std::size_t>(data.size() - i, kSectorSize - within);
    // For example, 0xF0 programmed over 0x3C leaves 0x30.
    for (std::size_t k = 0; k < n; ++k) sector[within + k] &= data[i + k];
    i += n;
  }
}

void ProgrammerFlash::Read(std::uint32_t address, std::span<std::uint8_t> out) const {
  // A sector at a time: the part of it the read covers.
  for (std::size_t i = 0; i < out.size();) {
    std::uint64_t at = std::uint64_t{address} + i;
    std::size_t within = static_cast<std::size_t>(at % kSectorSize);
    std::size_t n = std::min<std::size_t>(out.size() - i, kSectorSize - within);
    // The address is kept in 64 bits, so a read running past the end finds no sector instead of
    // wrapping round to sector 0.
    auto it = at < kSize ? sectors_.find(static_cast<std::uint32_t>(at / kSectorSize)) : sectors_.end();
    auto to = out.begin() + static_cast<std::ptrdiff_t>(i);
    if (it == sectors_.end())
      std::fill_n(to, n, std::uint8_t{0xFF});
    else
      std::copy_n(it->second.Bytes().begin() + static_cast<std::ptrdiff_t>(within), n, to);
    i += n;
  }
}

bool ProgrammerFlash::RestoreSector(std::uint32_t index, MemoryBlock sector) {
  // The other methods index a stored sector over its full length without checking, so one of
  // another size must not get in.
  if (index >= kSize / kSectorSize || sector.Bytes().size() != kSectorSize) return false;
  sectors_[index] = std::move(sector);
  return true;
}

void AdoptFlashedFirmware(UnitState& s) {
  constexpr std::size_t kPartFlags = kPartFlagsAddress, kHeader = 128, kPlace = 0x8000;
  // An EEPROM too short to hold the flags counts as marking no part valid.
  const std::uint8_t flags = s.eeprom.size() > kPartFlags ? s.eeprom[kPartFlags] : 0;
  struct Part {
    std::uint32_t at;
    std::uint8_t valid;
    std::string_view text;
    int& version;
  } parts[] = {{0x10000, 0x01, "Briskcut 3300U CV", s.onlineVersion},
               {0x20000, 0x02, "Briskcut 3300U SV", s.offlineVersion}};
  for (Part& p : parts) {
    if (!(flags & p.valid)) continue;
    std::vector<std::uint8_t> header(kHeader);
    s.flash.Read(p.at, header);
    // The length is stored high byte first. An erased header reads as 0xFFFF and is skipped below
    // like a zero length, leaving the version unchanged; the largest length accepted is 0x7F80.
    std::size_t length = static_cast<std::size_t>(header[126] << 8 | header[127]);
    if (length == 0 || length + kHeader > kPlace) continue;
    std::string_view text(reinterpret_cast<const char*>(header.data()), header.size());
    auto found = text.find(p.text);
    std::size_t digits = found + p.text.size();
    // When the text is not found, digits has wrapped and means nothing, so this test must come
    // before its use as an index.
    if (found == std::string_view::npos || digits + 2 >= text.size()) continue;
    char major = text[digits], minor = text[digits + 2];
    // The character between the two digits is not looked at: "1.2" gives 12.
    if (major >= '0' && major <= '9' && minor >= '0' && minor <= '9')
      p.version = (major - '0') * 10 + (minor - '0');
  }
}

void SaveProgrammerFlash(const ProgrammerFlash& flash, std::ostream& out, BlockWriter& blocks) {
  for (const auto& [index, sector] : flash.Sectors()) out << kSectorKey << index << "=" << blocks.Keep(sector) << "\n";
}

std::uint64_t FlashBlockBytes(const std::map<std::string, std::string, std::less<>>& keys) {
  std::uint64_t bytes = 0;
  // The map is sorted, so the keys with this prefix lie together and the walk can stop at the
  // first other one.
  for (auto it = keys.lower_bound(kSectorKey); it != keys.end() && it->first.starts_with(kSectorKey); ++it)
    bytes += ProgrammerFlash::kSectorSize;
  return bytes;
}

bool LoadProgrammerFlash(const std::map<std::string, std::string, std::less<>>& keys,
                         ProgrammerFlash& flash, BlockReader& blocks, std::string* why) {
  // The old content goes first, so after a failure flash holds just the sectors read before the
  // bad line.
  flash = ProgrammerFlash{};
  constexpr std::uint32_t kSectors = ProgrammerFlash::kSize / ProgrammerFlash::kSectorSize;
  for (auto it = keys.lower_bound(kSectorKey); it != keys.end() && it->first.starts_with(kSectorKey);
       ++it) {
    std::string_view number = std::string_view(it->first).substr(kSectorKey.size());
    std::uint64_t index = 0;
    auto r = std::from_chars(number.data(), number.data() + number.size(), index);
    MemoryBlock sector;
    // Only a well-formed number of 64 or more sets *why; a malformed number or a block that cannot
    // be taken fails without a message. Past this test the index fits the 32-bit cast.
    if (r.ec == std::errc() && r.ptr == number.data() + number.size() && index >= kSectors) {
      if (why) *why = BlockPastMemoryProblem(it->first, "the programmer's flash", kSectors);
      return false;
    }
    if (r.ec != std::errc() || r.ptr != number.data() + number.size() ||
        !blocks.Take(it->second, ProgrammerFlash::kSectorSize, sector) ||
        !flash.RestoreSector(static_cast<std::uint32_t>(index), std::move(sector)))
      return false;
  }
  return true;
}

}  // namespace fb::sim
