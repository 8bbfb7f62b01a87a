#pragma once
// The host side of serial-number plug-ins: loading the active plug-in, the guarded calls into
// it, marking its ranges in the buffer, and the before- and after-programming steps of a run.
// Everything a plug-in answers is outside input: texts are read within their buffers, numbers
// are checked before they address anything, and a bad answer writes nothing.
//
// Reading a library's title, description and chip (the serial-number dialog's list) opens it on
// a handle of its own: only LoadSnDll changes the plug-in a run calls.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "fusebay/common/app_context.h"
#include "fusebay/operations/plugin_library.h"

namespace fb {

class CZoneBuffer;

// The entries as the host calls them (C linkage in the library). Results of the title,
// description and chip entries are not used; a bool result counts by its lowest byte.
using SnGetTitleFn = void (*)(char* title);
using SnGetDescriptionFn = void (*)(char* text);
using SnGetMaxSNBytesFn = int (*)();
using SnGetDeviceInfoFn = void (*)(char* chipName, char* maker);
using SnGetDataBeforeProgrammingFn = unsigned char (*)(int chipNumber, int* zone, unsigned char* data, int* length,
                                                       int* address);
using SnDoAfterProgrammingFn = unsigned char (*)(int chipNumber, char* message);
using SnGetSNRangeFn = int (*)(int index, int* zone, unsigned* address, unsigned* length);

struct SnEntryPoints {
  SnGetTitleFn SN_GetTitle = nullptr;
  SnGetDescriptionFn SN_GetDescription = nullptr;
  SnGetMaxSNBytesFn SN_GetMaxSNBytes = nullptr;
  SnGetDeviceInfoFn SN_GetDeviceInfo = nullptr;
  SnGetDataBeforeProgrammingFn SN_GetDataBeforeProgramming = nullptr;
  SnDoAfterProgrammingFn SN_DoAfterProgramming = nullptr;
  SnGetSNRangeFn SN_GetSNRange = nullptr;
  bool Complete() const;
};
// Binds the seven entries by name; missing ones stay null.
SnEntryPoints BindSnEntries(const CPluginLibrary& library);

// Buffer sizes the plug-ins are written against.
inline constexpr int kSnTitleBytes = 1024;
inline constexpr int kSnDescriptionBytes = 8192;
inline constexpr int kSnChipNameBytes = 1024;
inline constexpr int kSnMakerBytes = 8192;
inline constexpr int kSnMessageBytes = 1024;
// Room the host adds to the plug-in's stated maximum for one chip's bytes.
inline constexpr int kSnDataSlack = 1024;
// The largest SN_GetMaxSNBytes the host accepts: far above any serial number, small enough that
// a wild answer cannot make the host allocate without bound.
inline constexpr int kSnMaxBytesLimit = 1 << 20;

// What the serial-number dialog lists of a library: its texts, read without making it active.
struct SnPluginInfo {
  bool usable = false;  // loads and has all seven entries
  std::string title, description, chipName, maker;
};
SnPluginInfo InspectSnPlugin(const std::filesystem::path& file);

class CSnPluginHost {
 public:
  // Messages go to app.prompt, read at each call.
  explicit CSnPluginHost(const AppContext& app);
  ~CSnPluginHost();

  // Makes the library that name stands for (see FindPluginFile) the active plug-in: the one
  // before is released first, as soon as the file is found. True when it loads with all seven
  // entries; a library that lacks some stays active with those it has. A name outside the
  // plug-in folder or a missing file is told to the user and changes nothing.
  bool LoadSnDll(std::string_view name);
  // The active plug-in's file; empty when none is loaded.
  std::filesystem::path LoadedPath() const;
  // LoadSnDll unless that library is already the active one. True when it is the active one
  // afterwards, complete or not (a missing entry is told when it is called).
  bool EnsureLoaded(std::string_view name);
  // Makes entries active without a library file (a library held by the caller, or in-process
  // entries for tests and fuzzing).
  void Attach(const SnEntryPoints& entries, std::unique_ptr<CPluginLibrary> library = nullptr);

  // The guarded calls. A missing entry shows "Ero Fuction: <entry>!" and gives false (0); the
  // first four give true otherwise, the last three the entry's own result. Texts are converted
  // from the system code page.
  bool CallSnGetTitle(std::string& title);
  bool CallSnGetDescription(std::string& text);
  bool CallSnGetMaxSNBytes(int& maxBytes);
  bool CallSnGetDeviceInfo(std::string& chipName, std::string& maker);
  // data must hold maxBytes + kSnDataSlack bytes; zone, length and address start at 0.
  bool CallSnGetDataBeforeProgramming(int chipNumber, int& zone, std::uint8_t* data, int& length, int& address);
  bool CallSnDoAfterProgramming(int chipNumber, std::string& message);
  int CallSnGetSNRange(int index, int& zone, std::uint32_t& address, std::uint32_t& length);

  // Marks the plug-in's ranges in the buffer (grey, purple frame), after clearing every mark. A
  // range outside its zone is reported and left out; ranges beyond the buffer's 16 marks are
  // reported, not asked for; a range of length 0 is not marked.
  void MarkSnRanges(CZoneBuffer& buffer);
  // Writes the plug-in's bytes for one chip into the buffer (past its locks). False, the buffer
  // untouched and the user told why, when a call fails or an answer does not fit. show: the
  // written bytes are scrolled into view.
  bool GetSnDataBeforeProgramming(CZoneBuffer& buffer, int chipNumber, bool show);
  // The bytes the last of those calls wrote, as the buffer holds them, named for a line and parted
  // where the plug-in's marked ranges part them: a part of printable characters as quoted text,
  // another in hexadecimal ("\"00000002\" 50 01"); empty before the first.
  std::string GivenText() const;
  // Tells the plug-in that the chip was programmed; message: the text it left. A false answer
  // is told to the user.
  bool DoSnAfterProgramming(int chipNumber, std::string& message);

 private:
  void Tell(const std::string& text) const;
  bool Missing(const char* entry) const;

  const AppContext& app_;
  SnEntryPoints entries_;
  std::unique_ptr<CPluginLibrary> library_;
  std::vector<std::uint8_t> given_;
  std::vector<std::size_t> givenParts_;  // where each part of given_ ends
};

}  // namespace fb
