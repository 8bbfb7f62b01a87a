#pragma once
// User libraries loaded at run time: serial-number plug-ins and external data sources. A name
// from a project or a list is found only in its own folder below the program folder and opened
// there by absolute path, so it can never make the program run code from elsewhere; only a file
// the user picks in a file dialog is opened where it lies.

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace fb {

inline constexpr const char* kSnPluginFolder = "SerialNumber";
inline constexpr const char* kExternDataFolder = "ExternDataSource";

// An open library; closed when the object goes.
class CPluginLibrary {
 public:
  // Opens the library at an absolute path. Null, with the loader's reason in error, when it does
  // not load.
  static std::unique_ptr<CPluginLibrary> Open(const std::filesystem::path& file, std::string* error = nullptr);
  ~CPluginLibrary();
  CPluginLibrary(const CPluginLibrary&) = delete;
  CPluginLibrary& operator=(const CPluginLibrary&) = delete;

  // The exported entry of that name, null when there is none.
  void* Symbol(const char* name) const;
  const std::filesystem::path& Path() const { return path_; }

 private:
  CPluginLibrary(void* handle, std::filesystem::path path) : handle_(handle), path_(std::move(path)) {}
  void* handle_;
  std::filesystem::path path_;
};

enum class PluginLookup { Found, Missing, Refused };
struct PluginFile {
  PluginLookup result = PluginLookup::Refused;
  std::filesystem::path path;  // Found: the absolute path of the file
  std::string message;         // Missing / Refused: what to tell the user
};

// Finds the library a project, the user or a list names in folder (kSnPluginFolder or
// kExternDataFolder) below the program folder. A bare name is looked up there; a path written
// with backslashes (projects keep the full path of the machine that saved them) is reduced to its
// file name; a path of this system is taken only when it lies in that folder. ".dll" reads ".so";
// names are compared without regard to case. Missing: the quoted name and "文件不存在!".
PluginFile FindPluginFile(std::string_view folder, std::string_view name);
// The library the user picked in a file dialog: an absolute path is that file, wherever it lies
// (choosing it is what the dialog is for); anything else is looked up as FindPluginFile does.
PluginFile ChosenPluginFile(std::string_view folder, std::string_view chosen);

}  // namespace fb
