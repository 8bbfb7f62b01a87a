#pragma once
// Where the library finds its passphrase. There is none built in: it is the first line of the
// per-user file "Sealgen.key" in $XDG_CONFIG_HOME/fusebay ($HOME/.config/fusebay without it).
// Without that file every ".qve" file is refused. Like a private key, the file must be a regular
// file of the user's own that nobody else may read; any other is not used.

#include <filesystem>
#include <string>

namespace fb::sealgen {

inline constexpr const char* kSealgenKeyFile = "Sealgen.key";

// The key file's place for these environment values; empty when neither is an absolute path.
std::filesystem::path SealgenKeyFile(const char* xdgConfigHome, const char* home);

// The passphrase of file (its first line, without the line end), or empty when the file is
// missing, unsafe, too long or holds no passphrase. The caller wipes what it gets.
std::string ReadSealgenKey(const std::filesystem::path& file);

// ReadSealgenKey of this process's key file.
std::string ReadSealgenKey();

}  // namespace fb::sealgen
