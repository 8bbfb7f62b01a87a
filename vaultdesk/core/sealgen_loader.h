#pragma once
// The Sealgen library that turns a protected ".qve" file, in place, into container bytes. It is
// loaded at the first use from the program folder by absolute path (never through the library
// search path) and kept until the program ends.

#include <cstdint>
#include <filesystem>
#include <span>
#include <vector>

namespace fb::vault {

// The library's export: (bytes, length) -> nonzero when the bytes were turned into a container
// and *length set to its length (never more than it was).
using SealgenFunction = int (*)(std::uint8_t* bytes, std::int32_t* length);
// Its look at the container before the file is read whole: (the file's head and its length, the
// file's tail and its length, the file's length, the container's first and last bytes) -> nonzero
// when they were decrypted; see platform/sealgen/sealgen_exports.cpp.
using SealgenPeekFunction = int (*)(const std::uint8_t* head, std::int32_t headLength, const std::uint8_t* tail,
                                    std::int32_t tailLength, std::int64_t fileLength, std::uint8_t* first,
                                    std::uint8_t* last);

inline constexpr const char* kSealgenFile = "Sealgen.so";
inline constexpr const char* kSealgenExport = "Sealgen";
inline constexpr const char* kSealgenPeekExport = "SealgenPeek";

// NoExport: the library lacks the export asked for (a Sealgen without its look ahead).
enum class SealgenResult { Ok, NotLoaded, Failed, NoExport };

// Loads the library from folder (once per process and folder); false when it cannot be loaded.
bool LoadSealgen(const std::filesystem::path& folder);
// Loads the library as LoadSealgen does and runs it over bytes (Failed also for a library without
// the export).
SealgenResult RunSealgen(const std::filesystem::path& folder, std::vector<std::uint8_t>& bytes);
// The first first.size() and last last.size() bytes of the container a sealed file of length
// bytes holds, from the file's head (its 36 header bytes and first.size() more) and tail
// (last.size() bytes and the 16-byte tag), unauthenticated. NoExport for a library that has only
// the export "Sealgen": the caller then judges the file after the library has opened it whole.
SealgenResult PeekSealgen(const std::filesystem::path& folder, std::span<const std::uint8_t> head,
                          std::span<const std::uint8_t> tail, std::uint64_t length, std::span<std::uint8_t> first,
                          std::span<std::uint8_t> last);

}  // namespace fb::vault
