/*
 * Opens a configuration plug-in and forwards calls to its C functions. Load checks the name and
 * path, opens the library and hands out an object only when all eight functions are bound, so
 * later calls go through the pointers without a null check.
 */
#include "platform/setform/bdll_library.h"

#include <dlfcn.h>

#include <cstring>
#include <system_error>
#include <vector>

#include "base/paths.h"

namespace fb::setform {
namespace {

// Stores the symbol's address in out; the caller's pointer type must match the plug-in's real
// signature, as nothing checks it.
template <typename Fn>
bool Bind(void* handle, const char* name, Fn& out, std::string* error) {
  out = reinterpret_cast<Fn>(dlsym(handle, name));
  if (!out && error) *error = std::string("the plug-in has no ") + name;
  return out != nullptr;
}

}  // namespace

std::unique_ptr<BDllLibrary> BDllLibrary::Load(const std::filesystem::path& folder, std::string_view name,
                                               std::string* error) {
  auto fail = [&](const std::string& why) {
    if (error) *error = std::string(name) + ": " + why;
    return nullptr;
  };
  // Must precede the join below: appending an absolute path would replace the folder.
  if (!IsBareName(name)) return fail("not a bare file name");
  std::error_code ec;
  const std::filesystem::path absFolder = std::filesystem::absolute(folder, ec);
  if (ec) return fail("the plug-in folder cannot be resolved");
  const std::filesystem::path file = absFolder / std::string(name);
  if (!std::filesystem::is_regular_file(file, ec)) return fail("no such file in the plug-in folder");

  // Never unmapped: see the header.
  void* handle = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
  if (!handle) {
    // Read once, because dlerror clears its message; a null must not reach std::string.
    const char* why = dlerror();
    return fail(why ? why : "it does not load");
  }
  std::unique_ptr<BDllLibrary> lib(new BDllLibrary);
  lib->handle_ = handle;
  lib->name_ = std::string(name);
  std::string missing;
  if (!Bind(handle, "BDll_SetMainHwnd", lib->setMainHwnd_, &missing) ||
      !Bind(handle, "BDll_CreateForm", lib->createForm_, &missing) ||
      !Bind(handle, "BDll_ShowForm", lib->showForm_, &missing) ||
      !Bind(handle, "BDll_GetTitle", lib->getTitle_, &missing) ||
      !Bind(handle, "BDll_GetDescription", lib->getDescription_, &missing) ||
      !Bind(handle, "BDll_GetStyle", lib->getStyle_, &missing) ||
      !Bind(handle, "BDll_GetData", lib->getData_, &missing) ||
      !Bind(handle, "BDll_SetData", lib->setData_, &missing))
    return fail(missing);
  return lib;
}

BDllLibrary::~BDllLibrary() {
  // RTLD_NODELETE keeps the code mapped, so this only gives back the reference.
  if (handle_) dlclose(handle_);
}

// Looks at 511 bytes at most, so a text without a terminator still ends inside the buffer.
std::string BDllLibrary::ReadText(TextFn fn) {
  std::vector<char> buf(kBDllTextBuffer, '\0');
  fn(buf.data());
  return std::string(buf.data(), strnlen(buf.data(), buf.size() - 1));
}

std::string BDllLibrary::Title() { return ReadText(getTitle_); }
std::string BDllLibrary::Description() { return ReadText(getDescription_); }

// style is filled in even when the answer is false.
bool BDllLibrary::Style(BDllStyle& style) {
  // Room for a plug-in that writes past three values.
  std::int32_t values[8] = {};
  const int result = getStyle_(values);
  style = {values[0], values[1], values[2]};
  return result == kBDllStyleResult && style.zone >= 0 && style.zone <= 3 && style.address >= 0 &&
         style.length >= 1 && style.length <= kBDllMaxBlock;
}

}  // namespace fb::setform
