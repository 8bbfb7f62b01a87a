#include "vaultdesk/core/sealgen_loader.h"

#include <dlfcn.h>

#include <limits>
#include <map>
#include <mutex>

namespace fb::vault {

SealgenResult RunSealgen(const std::filesystem::path& folder, std::vector<std::uint8_t>& bytes) {
  static std::mutex mutex;
  static std::map<std::filesystem::path, void*> loaded;  // kept until the program ends
  std::lock_guard lock(mutex);
  const std::filesystem::path file = std::filesystem::absolute(folder / kSealgenFile);
  void*& handle = loaded[file];
  std::error_code error;
  if (!handle && std::filesystem::is_regular_file(file, error))
    handle = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    loaded.erase(file);
    return SealgenResult::NotLoaded;
  }
  auto run = reinterpret_cast<SealgenFunction>(dlsym(handle, kSealgenExport));
  if (!run || bytes.size() > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max()))
    return SealgenResult::Failed;
  std::int32_t length = static_cast<std::int32_t>(bytes.size());
  if (!run(bytes.data(), &length) || length < 0 || static_cast<std::size_t>(length) > bytes.size())
    return SealgenResult::Failed;
  bytes.resize(static_cast<std::size_t>(length));
  return SealgenResult::Ok;
}

}  // namespace fb::vault
