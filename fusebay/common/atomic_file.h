#pragma once
// Files the user keeps are replaced whole or not at all: the data goes to a temporary file in the
// same folder, is flushed to disk, and is renamed over the old file, so a crash or a full disk
// mid-write leaves the old file as it was.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

namespace fb {

// Writes length bytes as the new content of path. On failure the old file is untouched, no
// temporary file is left behind, and *error (when given) says what failed.
bool WriteFileAtomically(const std::filesystem::path& path, const std::uint8_t* data,
                         std::size_t length, std::string* error = nullptr);

}  // namespace fb
