/*
 * Loads a library that supplies buffer contents and copies what it returns into the zone buffer or
 * the fuse map. Loading resolves one entry point, and filling calls it on scratch copies and
 * stores them after the calls have succeeded. The entry pointer points into the loaded library, so
 * the two are replaced together and the pointer is dropped first.
 */
#include "fusebay/operations/extern_data_source.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <span>
#include <vector>

#include "fusebay/buffer/fuse_map/fuse_map.h"
#include "fusebay/buffer/zone_buffer.h"
#include "base/messages.h"
#include "fusebay/operations/plugin_library.h"

namespace fb {

CExternDataSource::CExternDataSource(const AppContext& app) : app_(app) {}
CExternDataSource::~CExternDataSource() = default;

bool CExternDataSource::LoadExternDataDll(std::string_view name) {
  return LoadExternDataDll(FindPluginFile(kExternDataFolder, name));
}

bool CExternDataSource::LoadExternDataDll(const PluginFile& file) {
  if (file.result != PluginLookup::Found) {
    if (app_.prompt) app_.prompt->Inform(Msg(S_Hint), file.message);
    return false;
  }
  // The pointer is cleared before its library goes, so a failed load leaves no entry into released
  // code and FillFromLoaded then refuses.
  entry_ = nullptr;
  library_.reset();
  library_ = CPluginLibrary::Open(file.path);
  if (!library_) return false;
  entry_ = reinterpret_cast<GetExternDataFn>(library_->Symbol("GetExternData"));
  // A library without the entry is of no use here, so it is not kept and LoadedPath is empty
  // again.
  if (!entry_) library_.reset();
  return entry_ != nullptr;
}

std::filesystem::path CExternDataSource::LoadedPath() const {
  return library_ ? library_->Path() : std::filesystem::path();
}

void CExternDataSource::Attach(GetExternDataFn entry, std::unique_ptr<CPluginLibrary> library) {
  entry_ = nullptr;
  library_ = std::move(library);
  entry_ = entry;
}

bool CExternDataSource::LoadExternData(std::string_view name, CZoneBuffer& buffer, CFuseMap* fuses) {
  return LoadExternData(FindPluginFile(kExternDataFolder, name), buffer, fuses);
}

bool CExternDataSource::LoadExternData(const PluginFile& file, CZoneBuffer& buffer, CFuseMap* fuses) {
  if (!LoadExternDataDll(file)) {
    if (app_.prompt) app_.prompt->Inform(Msg(S_Hint), Msg(S_CannotLoad));
    return false;
  }
  return FillFromLoaded(buffer, fuses);
}

bool CExternDataSource::FillFromLoaded(CZoneBuffer& buffer, CFuseMap* fuses) {
  bool ok = entry_ != nullptr;
  if (ok && fuses) {
    const std::int32_t size = fuses->Size();
    // A negative size would become a huge unsigned length; it is taken as 0 here and refused by
    // the size test below.
    std::vector<std::uint8_t> map(static_cast<std::size_t>(std::max(size, 0)));
    // A fuse is 0 or 1: any other value would reach the chip as some fuse the map does not show.
    ok = size > 0 && fuses->GetBinData(0, size, map.data()) && entry_(0, size, map.data()) != 0 &&
         std::ranges::all_of(map, [](std::uint8_t fuse) { return fuse <= 1; }) &&
         fuses->SetBinData(0, size, map.data(), false);
  } else if (ok) {
    // Every zone goes to the library on a copy; the buffer changes only when all came back.
    struct Filled {
      int zone;
      std::vector<std::uint8_t> bytes;
    };
    std::vector<Filled> filled;
    // Counts only the zones handed over: with zones 0 and 2 present, the library sees index 0 and
    // 1.
    int index = 0;
    for (int z = 0; z < kZoneCount && ok; ++z) {
      const std::span<const std::uint8_t> zone = buffer.ZoneBytes(z);
      if (buffer.GetZoneSizes(z) == kNoZone || zone.empty()) continue;
      // The entry takes its size as an int, so a longer zone cannot be described to it.
      if (zone.size() > static_cast<std::size_t>(INT_MAX)) {
        ok = false;
        break;
      }
      Filled f{z, std::vector<std::uint8_t>(zone.begin(), zone.end())};
      ok = entry_(index++, static_cast<int>(f.bytes.size()), f.bytes.data()) != 0;
      filled.push_back(std::move(f));
    }
    if (ok) {
      // The call stands before "&& ok", so the remaining zones are still written after one write
      // fails, and the failure is kept.
      for (const Filled& f : filled)
        ok = buffer.SetData(f.zone, 0, static_cast<std::uint32_t>(f.bytes.size()), f.bytes.data(), true) && ok;
    }
  }
  if (!ok && app_.prompt) app_.prompt->Inform(Msg(S_Hint), Msg(S_CannotLoad));
  return ok;
}

}  // namespace fb
