/*
 * Loads a shared library from a given folder and calls its exports on bytes the caller owns. Every
 * entry point holds one mutex for its whole run, which guards the cache of handles and also keeps
 * calls into the library from overlapping. RunSealgen and PeekSealgen look their export up at each
 * call and check the sizes first, because the C interface carries lengths as signed integers.
 */
#include "vaultdesk/core/sealgen_loader.h"

#include <dlfcn.h>

#include <limits>
#include <map>
#include <mutex>

#include "platform/sealgen/qve_head.h"

namespace fb::vault {

namespace {

std::mutex loadMutex;

// The library of folder, loaded at the first call and kept until the program ends; null when it
// cannot be loaded. Called with loadMutex held.
void* Loaded(const std::filesystem::path& folder) {
  static std::map<std::filesystem::path, void*> loaded;
  // A relative folder is resolved against the current directory at each call, so the key changes
  // if that directory does.
  const std::filesystem::path file = std::filesystem::absolute(folder / kSealgenFile);
  if (auto it = loaded.find(file); it != loaded.end()) return it->second;
  std::error_code error;
  void* handle = std::filesystem::is_regular_file(file, error) ? dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL) : nullptr;
  // Only a success is remembered: after a failure the next call tries the file again.
  if (handle) loaded.emplace(file, handle);
  return handle;
}

}  // namespace

bool LoadSealgen(const std::filesystem::path& folder) {
  std::lock_guard lock(loadMutex);
  return Loaded(folder) != nullptr;
}

SealgenResult RunSealgen(const std::filesystem::path& folder, std::vector<std::uint8_t>& bytes) {
  std::lock_guard lock(loadMutex);
  void* handle = Loaded(folder);
  if (!handle) return SealgenResult::NotLoaded;
  auto run = reinterpret_cast<SealgenFunction>(dlsym(handle, kSealgenExport));
  if (!run || bytes.size() > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max()))
    return SealgenResult::Failed;
  std::int32_t length = static_cast<std::int32_t>(bytes.size());
  // The library works in place, so after Failed here the vector keeps its size but may hold
  // altered bytes. A reported length outside 0 to the old size is refused, so the resize below
  // never grows the vector.
  if (!run(bytes.data(), &length) || length < 0 || static_cast<std::size_t>(length) > bytes.size())
    return SealgenResult::Failed;
  bytes.resize(static_cast<std::size_t>(length));
  return SealgenResult::Ok;
}

SealgenResult PeekSealgen(const std::filesystem::path& folder, std::span<const std::uint8_t> head,
                          std::span<const std::uint8_t> tail, std::uint64_t length, std::span<std::uint8_t> first,
                          std::span<std::uint8_t> last) {
  std::lock_guard lock(loadMutex);
  void* handle = Loaded(folder);
  if (!handle) return SealgenResult::NotLoaded;
  auto peek = reinterpret_cast<SealgenPeekFunction>(dlsym(handle, kSealgenPeekExport));
  if (!peek) return SealgenResult::NoExport;
  constexpr std::size_t kMost = std::numeric_limits<std::int32_t>::max();
  if (head.size() > kMost || tail.size() > kMost || length > std::numeric_limits<std::int64_t>::max())
    return SealgenResult::Failed;
  // The head and tail lengths say how many bytes the library writes: exactly first's and last's.
  if (head.size() != sealgen::kQveHeaderSize + first.size() || tail.size() != last.size() + sealgen::kQveTagSize)
    return SealgenResult::Failed;
  const int peeked = peek(head.data(), static_cast<std::int32_t>(head.size()), tail.data(),
                          static_cast<std::int32_t>(tail.size()), static_cast<std::int64_t>(length), first.data(),
                          last.data());
  return peeked ? SealgenResult::Ok : SealgenResult::Failed;
}

}  // namespace fb::vault
