#pragma once
// jedutil (package mame-tools) as an independent reader and writer of JEDEC fuse files, for the
// tests of every JEDEC reader and writer. Fuses travel as one byte (0 or 1) per fuse; jedutil's
// own binary form is a big-endian fuse count and then the fuses packed eight to a byte, the
// first fuse in the lowest bit.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace fb::testing {

inline bool JedutilInstalled() { return std::system("command -v jedutil >/dev/null 2>&1") == 0; }

namespace jedutil_detail {

inline std::string Quote(const std::filesystem::path& p) { return "'" + p.string() + "'"; }

inline bool Run(const std::string& args) {
  return std::system(("jedutil " + args + " >/dev/null 2>&1").c_str()) == 0;
}

}  // namespace jedutil_detail

// The fuses of a JEDEC file as jedutil reads them; false when jedutil refuses the file.
inline bool JedutilReadFuses(const std::filesystem::path& jed, std::vector<std::uint8_t>& fuses) {
  const std::filesystem::path bin = jed.string() + ".jedutil.bin";
  if (!jedutil_detail::Run("-convert " + jedutil_detail::Quote(jed) + " " + jedutil_detail::Quote(bin))) return false;
  std::ifstream in(bin, std::ios::binary);
  const std::vector<std::uint8_t> packed((std::istreambuf_iterator<char>(in)), {});
  if (packed.size() < 4) return false;
  const std::uint32_t count = std::uint32_t{packed[0]} << 24 | std::uint32_t{packed[1]} << 16 |
                              std::uint32_t{packed[2]} << 8 | packed[3];
  if (packed.size() < 4 + (std::uint64_t{count} + 7) / 8) return false;
  fuses.assign(count, 0);
  for (std::uint32_t i = 0; i < count; ++i) fuses[i] = (packed[4 + i / 8] >> (i % 8)) & 1;
  return true;
}

// The devices jedutil names as compatible with a JEDEC file, one a line; empty when it fails.
inline std::string JedutilCompatible(const std::filesystem::path& jed) {
  std::string names;
  std::FILE* out = ::popen(("jedutil -listcompatible " + jedutil_detail::Quote(jed) + " 2>/dev/null").c_str(), "r");
  if (!out) return names;
  char buffer[256];
  while (std::fgets(buffer, sizeof buffer, out)) names += buffer;
  return ::pclose(out) == 0 ? names : std::string();
}

// A JEDEC file that jedutil writes for the fuses.
inline bool JedutilWriteJedec(const std::vector<std::uint8_t>& fuses, const std::filesystem::path& jed) {
  const std::filesystem::path bin = jed.string() + ".jedutil.bin";
  std::vector<std::uint8_t> packed(4 + (fuses.size() + 7) / 8, 0);
  const auto count = static_cast<std::uint32_t>(fuses.size());
  for (int i = 0; i < 4; ++i) packed[i] = static_cast<std::uint8_t>(count >> (24 - 8 * i));
  for (std::size_t i = 0; i < fuses.size(); ++i) {
    if (fuses[i] & 1) packed[4 + i / 8] |= static_cast<std::uint8_t>(1u << (i % 8));
  }
  std::ofstream(bin, std::ios::binary).write(reinterpret_cast<const char*>(packed.data()),
                                             static_cast<std::streamsize>(packed.size()));
  return jedutil_detail::Run("-convert " + jedutil_detail::Quote(bin) + " " + jedutil_detail::Quote(jed));
}

}  // namespace fb::testing
