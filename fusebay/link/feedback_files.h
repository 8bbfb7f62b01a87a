#pragma once
// The serial-number settings keep their initial value in a small file of their own: read its
// head, and replace it keeping the previous version as a backup.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

namespace fb {

// Copies the first count bytes of the file into destination. False, destination untouched, when
// the file cannot be read or holds fewer than count bytes.
bool ReadFileHead(const std::filesystem::path& path, std::size_t count, std::uint8_t* destination);

// "name.ext" -> "name.~ext"; a name without an extension gets "~" appended.
std::filesystem::path BackupPathOf(const std::filesystem::path& path);

// Keeps the current file under its backup name (replacing an older backup) and writes the data as
// the new file. The new file appears whole or not at all; on failure the current file stays in
// place and *error says why.
bool SaveFileWithBackup(const std::filesystem::path& path, std::size_t length,
                        const std::uint8_t* data, std::string* error = nullptr);

}  // namespace fb
