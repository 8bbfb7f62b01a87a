#pragma once
// The files a fuzz target hands to a reader: in a folder of this process alone (mkdtemp: a fresh
// name and mode 0700, so no other user's file or link is ever written through), below $TMPDIR
// when it is set, else in memory where the system has it (the files are rewritten thousands of
// times a second); the folder goes when the target ends.

#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace fb::fuzz {

class FuzzFolder {
 public:
  FuzzFolder() {
    const char* tmp = std::getenv("TMPDIR");
    const std::filesystem::path base = (tmp && *tmp == '/') ? std::filesystem::path(tmp)
                                       : ::access("/dev/shm", W_OK) == 0 ? std::filesystem::path("/dev/shm")
                                                                         : std::filesystem::path("/tmp");
    std::string name = (base / "fusebay-fuzz-XXXXXX").string();
    if (::mkdtemp(name.data()) == nullptr) {
      std::perror(name.c_str());
      std::abort();
    }
    path_ = name;
  }
  ~FuzzFolder() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  FuzzFolder(const FuzzFolder&) = delete;
  FuzzFolder& operator=(const FuzzFolder&) = delete;

  const std::filesystem::path& Path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// The process's folder, made on first use and removed at exit.
inline const std::filesystem::path& FuzzFolderPath() {
  static const FuzzFolder folder;
  return folder.Path();
}

// A file of the folder made to hold the bytes.
inline void WriteFuzzFile(const std::filesystem::path& file, const std::uint8_t* data, std::size_t size) {
  std::FILE* f = std::fopen(file.c_str(), "wb");
  if (f == nullptr || (size > 0 && std::fwrite(data, 1, size, f) != size) || std::fclose(f) != 0) {
    std::perror(file.c_str());
    std::abort();
  }
}

}  // namespace fb::fuzz
