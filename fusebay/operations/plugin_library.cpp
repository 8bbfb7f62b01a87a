/*
 * Wraps a dlopen handle in an owning object and, separately, turns a plug-in name into a checked
 * path. The lookups load nothing: they return a PluginFile, whose path is absolute when found, as
 * Open() requires. ChosenPluginFile settles absolute paths itself and passes the rest to
 * FindPluginFile, which reduces them to a bare file name before resolving it in the folder.
 */
#include "fusebay/operations/plugin_library.h"

#include <dlfcn.h>

#include <system_error>

#include "base/messages.h"
#include "base/paths.h"
#include "base/text.h"

namespace fb {

std::unique_ptr<CPluginLibrary> CPluginLibrary::Open(const std::filesystem::path& file, std::string* error) {
  if (!file.is_absolute()) {
    if (error) *error = "not an absolute path";
    return nullptr;
  }
  // Clears any older loader error, so the text read after a failed dlopen belongs to this load.
  dlerror();
  void* handle = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    const char* why = dlerror();
    if (error) *error = why ? why : "the library does not load";
    return nullptr;
  }
  return std::unique_ptr<CPluginLibrary>(new CPluginLibrary(handle, file));
}

// Pointers obtained from Symbol() must not be used after this, as the library may be unmapped.
CPluginLibrary::~CPluginLibrary() { dlclose(handle_); }

void* CPluginLibrary::Symbol(const char* name) const { return dlsym(handle_, name); }

namespace {

PluginFile MissingPluginFile(const std::string& given) {
  PluginFile out;
  out.result = PluginLookup::Missing;
  out.message = "\"" + given + "\"  " + Msg(S_FileNotExist);
  return out;
}

}  // namespace

PluginFile ChosenPluginFile(std::string_view folder, std::string_view chosen) {
  const std::filesystem::path file(chosen);
  if (!file.is_absolute()) return FindPluginFile(folder, chosen);
  std::error_code ec;
  if (!std::filesystem::is_regular_file(file, ec)) return MissingPluginFile(std::string(chosen));
  PluginFile out;
  out.result = PluginLookup::Found;
  out.path = file;
  return out;
}

PluginFile FindPluginFile(std::string_view folder, std::string_view name) {
  PluginFile out;
  const std::string given(name);
  auto refuse = [&] {
    out.result = PluginLookup::Refused;
    out.message = Txt(T_PluginOutsideFolder, {given, folder});
    return out;
  };
  const std::optional<std::filesystem::path> dir = ProgramPath(folder);
  if (!dir) return refuse();
  std::string bare = given;
  std::error_code ec;
  if (given.find('/') != std::string::npos) {
    // A path of this system names the file itself: it has to be in the plug-in folder.
    const std::filesystem::path p(given);
    if (!p.is_absolute()) return refuse();
    // Both sides are canonical, so links and ".." cannot skew the comparison; a file in a
    // subfolder is refused too.
    const std::filesystem::path parent = std::filesystem::weakly_canonical(p.parent_path(), ec);
    if (ec) return refuse();
    const std::filesystem::path home = std::filesystem::weakly_canonical(*dir, ec);
    if (ec || parent != home) return refuse();
    bare = p.filename().string();
  } else if (const std::size_t cut = given.find_last_of("\\:"); cut != std::string::npos) {
    // "C:\Tools\sn.dll" and "C:sn.dll" both become "sn.dll".
    bare = given.substr(cut + 1);
  }
  if (!IsBareName(bare)) return refuse();
  // "sn.DLL" becomes "sn.so"; a name that is only ".dll" stays as it is.
  if (bare.size() > 4 && EqualsNoCase(std::string_view(bare).substr(bare.size() - 4), ".dll"))
    bare = bare.substr(0, bare.size() - 4) + ".so";
  const std::optional<std::filesystem::path> file = ResolveBelow(*dir, bare);
  // A directory of that name also counts as missing.
  if (!file || !std::filesystem::is_regular_file(*file, ec)) return MissingPluginFile(given);
  out.result = PluginLookup::Found;
  out.path = std::filesystem::absolute(*file, ec);
  if (ec) return refuse();
  return out;
}

}  // namespace fb
