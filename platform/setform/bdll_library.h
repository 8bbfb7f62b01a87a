#pragma once
// One configuration plug-in with the BDll interface, loaded by absolute path from the plug-in
// folder the host was given. Only bare file names are looked up there, the file must be a regular
// file, and every one of the eight exports must be present; otherwise nothing stays loaded.
//
// Plug-ins keep Qt forms alive until the process ends, so a loaded library is never unmapped.

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

namespace fb::setform {

// Where a plug-in's block lies in the data buffer.
struct BDllStyle {
  std::int32_t zone = 0, address = 0, length = 0;
};

inline constexpr int kBDllStyleResult = 0x101;  // version 1, one range
// Buffers the host hands a plug-in are this much longer than the block: a plug-in may copy a
// little more than its style says.
inline constexpr std::size_t kBDllMargin = 256;
inline constexpr std::size_t kBDllTextBuffer = 512;
inline constexpr std::int32_t kBDllMaxBlock = 65536;

class BDllLibrary {
 public:
  using SetMainHwndFn = void* (*)(void*);
  using CreateFormFn = void (*)(int);
  using ShowFormFn = bool (*)();
  using TextFn = void (*)(char*);
  using GetStyleFn = int (*)(int*);
  using GetDataFn = void (*)(int, char*);
  using SetDataFn = void (*)(int, const char*);

  // Null with the reason in error when the file is not a bare name in folder, is missing, does not
  // load, or lacks an export.
  static std::unique_ptr<BDllLibrary> Load(const std::filesystem::path& folder, std::string_view name,
                                           std::string* error = nullptr);
  ~BDllLibrary();
  BDllLibrary(const BDllLibrary&) = delete;
  BDllLibrary& operator=(const BDllLibrary&) = delete;

  const std::string& Name() const { return name_; }

  void* SetMainHwnd(void* hwnd) { return setMainHwnd_(hwnd); }
  void CreateForm(int language) { createForm_(language); }
  bool ShowForm() { return showForm_(); }
  // The texts in the plug-in's code page (GBK), read through a zeroed buffer with a margin.
  std::string Title();
  std::string Description();
  // The style, and whether the plug-in answered with the expected result and a range that can
  // exist (zone 0..3, address >= 0, 1 <= length <= kBDllMaxBlock).
  bool Style(BDllStyle& style);
  void GetData(int index, std::uint8_t* out) { getData_(index, reinterpret_cast<char*>(out)); }
  void SetData(int index, const std::uint8_t* in) { setData_(index, reinterpret_cast<const char*>(in)); }

 private:
  BDllLibrary() = default;
  std::string ReadText(TextFn fn);

  void* handle_ = nullptr;
  std::string name_;
  SetMainHwndFn setMainHwnd_ = nullptr;
  CreateFormFn createForm_ = nullptr;
  ShowFormFn showForm_ = nullptr;
  TextFn getTitle_ = nullptr, getDescription_ = nullptr;
  GetStyleFn getStyle_ = nullptr;
  GetDataFn getData_ = nullptr;
  SetDataFn setData_ = nullptr;
};

}  // namespace fb::setform
