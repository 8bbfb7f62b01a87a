#pragma once
// External data-source libraries: a library that hands back whole zone contents (or a PLD's
// fuse map) through one entry, GetExternData(index, size, data). The host gives it copies and
// writes the buffer only when every call succeeded, so a refusal leaves the buffer as it was.

#include <filesystem>
#include <memory>
#include <string_view>

#include "fusebay/common/app_context.h"
#include "fusebay/operations/plugin_library.h"

namespace fb {

class CFuseMap;
class CZoneBuffer;

using GetExternDataFn = unsigned char (*)(int index, int size, unsigned char* data);

class CExternDataSource {
 public:
  explicit CExternDataSource(const AppContext& app);
  ~CExternDataSource();

  // Makes the library that name stands for in the program's "ExternDataSource" folder the loaded
  // one (see FindPluginFile); the one before is released as soon as the file is found. False
  // when it does not load or lacks GetExternData (then it is released too). A name outside the
  // folder or a missing file is told to the user and changes nothing.
  bool LoadExternDataDll(std::string_view name);
  // The same for a library already looked up (ChosenPluginFile for the one the user picked).
  bool LoadExternDataDll(const PluginFile& file);
  std::filesystem::path LoadedPath() const;
  // An entry without a library file, for tests and fuzzing.
  void Attach(GetExternDataFn entry, std::unique_ptr<CPluginLibrary> library = nullptr);

  // Loads the library and fills the buffer from it: each zone of the chip in turn (index 0, 1,
  // ... over the zones it has), or for a PLD the whole fuse map (index 0). Nothing is written
  // unless every call succeeded (and, for a PLD, every fuse came back 0 or 1); a failure shows
  // "调入文件时出错!".
  bool LoadExternData(std::string_view name, CZoneBuffer& buffer, CFuseMap* fuses);
  bool LoadExternData(const PluginFile& file, CZoneBuffer& buffer, CFuseMap* fuses);
  // The same with the library already loaded.
  bool FillFromLoaded(CZoneBuffer& buffer, CFuseMap* fuses);

 private:
  const AppContext& app_;
  GetExternDataFn entry_ = nullptr;
  std::unique_ptr<CPluginLibrary> library_;
};

}  // namespace fb
