#pragma once
// The Sealgen library that turns a protected ".qve" file, in place, into container bytes. It is
// loaded at the first use from the program folder by absolute path (never through the library
// search path) and kept until the program ends.

#include <cstdint>
#include <filesystem>
#include <vector>

namespace fb::vault {

// The library's one export: (bytes, length) -> nonzero when the bytes were turned into a
// container and *length set to its length (never more than it was).
using SealgenFunction = int (*)(std::uint8_t* bytes, std::int32_t* length);

inline constexpr const char* kSealgenFile = "Sealgen.so";
inline constexpr const char* kSealgenExport = "Sealgen";

enum class SealgenResult { Ok, NotLoaded, Failed };

// Loads the library from folder (once per process and folder); false when it cannot be loaded.
bool LoadSealgen(const std::filesystem::path& folder);
// Loads the library as LoadSealgen does and runs it over bytes.
SealgenResult RunSealgen(const std::filesystem::path& folder, std::vector<std::uint8_t>& bytes);

}  // namespace fb::vault
