/*
 * Loads a serial-number plug-in, binds its functions by name and calls them through wrappers that
 * test each pointer first. The bytes a plug-in gives for a chip pass checks of length, zone and
 * address before they reach the buffer, and are then read back and kept for display. The bound
 * pointers lead into the loaded library, so both are replaced together. The display splits the
 * bytes at the ranges marked in the buffer, so MarkSnRanges has to run before
 * GetSnDataBeforeProgramming for the parts to show.
 */
#include "fusebay/operations/sn_plugin_host.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "fusebay/buffer/zone_buffer.h"
#include "fusebay/common/colors.h"
#include "base/messages.h"
#include "base/text.h"
#include "fusebay/operations/plugin_library.h"
#include "fusebay/operations/plugin_text.h"

namespace fb {
namespace {

constexpr TColor kRangeFill = RGBColor(0xE0, 0xE0, 0xE0);
constexpr TColor kRangeFrame = clPurple;

// A name the library lacks gives a null pointer here, which Complete and the call wrappers test
// for.
template <typename Fn>
Fn Entry(const CPluginLibrary& library, const char* name) {
  return reinterpret_cast<Fn>(library.Symbol(name));
}

// A zone the buffer has, as the number a plug-in gives it; -1 when there is none such.
int EnabledZone(const CZoneBuffer& buffer, int zone) {
  // The range test comes first, so GetZoneSizes is asked only about numbers from 0 to kZoneCount -
  // 1.
  if (zone < 0 || zone >= kZoneCount || buffer.GetZoneSizes(zone) == kNoZone) return -1;
  return zone;
}

}  // namespace

bool SnEntryPoints::Complete() const {
  return SN_GetTitle && SN_GetDescription && SN_GetMaxSNBytes && SN_GetDeviceInfo &&
         SN_GetDataBeforeProgramming && SN_DoAfterProgramming && SN_GetSNRange;
}

SnEntryPoints BindSnEntries(const CPluginLibrary& library) {
  SnEntryPoints e;
  e.SN_GetTitle = Entry<SnGetTitleFn>(library, "SN_GetTitle");
  e.SN_GetDescription = Entry<SnGetDescriptionFn>(library, "SN_GetDescription");
  e.SN_GetMaxSNBytes = Entry<SnGetMaxSNBytesFn>(library, "SN_GetMaxSNBytes");
  e.SN_GetDeviceInfo = Entry<SnGetDeviceInfoFn>(library, "SN_GetDeviceInfo");
  e.SN_GetDataBeforeProgramming = Entry<SnGetDataBeforeProgrammingFn>(library, "SN_GetDataBeforeProgramming");
  e.SN_DoAfterProgramming = Entry<SnDoAfterProgrammingFn>(library, "SN_DoAfterProgramming");
  e.SN_GetSNRange = Entry<SnGetSNRangeFn>(library, "SN_GetSNRange");
  return e;
}

// The library is held only for this call, so every text is copied into info before it is released.
// An incomplete library is not called at all and comes back with usable false.
SnPluginInfo InspectSnPlugin(const std::filesystem::path& file) {
  SnPluginInfo info;
  const std::unique_ptr<CPluginLibrary> library = CPluginLibrary::Open(file);
  if (!library) return info;
  const SnEntryPoints e = BindSnEntries(*library);
  if (!e.Complete()) return info;
  info.usable = true;
  PluginTextBuffer title(kSnTitleBytes), description(kSnDescriptionBytes);
  PluginTextBuffer chip(kSnChipNameBytes), maker(kSnMakerBytes);
  e.SN_GetTitle(title.data());
  e.SN_GetDescription(description.data());
  e.SN_GetDeviceInfo(chip.data(), maker.data());
  info.title = title.Text();
  info.description = description.Text();
  info.chipName = chip.Text();
  info.maker = maker.Text();
  return info;
}

CSnPluginHost::CSnPluginHost(const AppContext& app) : app_(app) {}
CSnPluginHost::~CSnPluginHost() = default;

void CSnPluginHost::Tell(const std::string& text) const {
  // Without a prompt the message is dropped and the caller goes on.
  if (app_.prompt) app_.prompt->Inform(Msg(S_Hint), text);
}

bool CSnPluginHost::Missing(const char* entry) const {
  Tell(std::string("Ero Fuction: ") + entry + "!");
  // Always false, so a bool wrapper can tell the user and fail in one return statement.
  return false;
}

bool CSnPluginHost::LoadSnDll(std::string_view name) {
  const PluginFile file = FindPluginFile(kSnPluginFolder, name);
  if (file.result != PluginLookup::Found) {
    Tell(file.message);
    return false;
  }
  // The pointers are cleared before the library they lead into is released, so none is left
  // dangling if the open below fails.
  entries_ = {};
  library_.reset();
  library_ = CPluginLibrary::Open(file.path);
  if (!library_) return false;
  entries_ = BindSnEntries(*library_);
  return entries_.Complete();
}

std::filesystem::path CSnPluginHost::LoadedPath() const { return library_ ? library_->Path() : std::filesystem::path(); }

bool CSnPluginHost::EnsureLoaded(std::string_view name) {
  const PluginFile file = FindPluginFile(kSnPluginFolder, name);
  // Compares resolved paths, not names, so a loaded plug-in is kept only while its name still
  // leads to the same file.
  if (file.result == PluginLookup::Found && library_ && library_->Path() == file.path) return true;
  // The result is ignored because an incomplete library counts here too. When the lookup failed,
  // this call tells the user why and the earlier plug-in stays loaded, so the return below tests
  // the lookup again.
  LoadSnDll(name);
  return file.result == PluginLookup::Found && library_ && library_->Path() == file.path;
}

void CSnPluginHost::Attach(const SnEntryPoints& entries, std::unique_ptr<CPluginLibrary> library) {
  entries_ = {};
  library_ = std::move(library);
  entries_ = entries;
}

bool CSnPluginHost::CallSnGetTitle(std::string& title) {
  if (!entries_.SN_GetTitle) return Missing("SN_GetTitle");
  PluginTextBuffer text(kSnTitleBytes);
  entries_.SN_GetTitle(text.data());
  title = text.Text();
  return true;
}

bool CSnPluginHost::CallSnGetDescription(std::string& description) {
  if (!entries_.SN_GetDescription) return Missing("SN_GetDescription");
  PluginTextBuffer text(kSnDescriptionBytes);
  entries_.SN_GetDescription(text.data());
  description = text.Text();
  return true;
}

bool CSnPluginHost::CallSnGetMaxSNBytes(int& maxBytes) {
  if (!entries_.SN_GetMaxSNBytes) return Missing("SN_GetMaxSNBytes");
  maxBytes = entries_.SN_GetMaxSNBytes();
  return true;
}

bool CSnPluginHost::CallSnGetDeviceInfo(std::string& chipName, std::string& maker) {
  if (!entries_.SN_GetDeviceInfo) return Missing("SN_GetDeviceInfo");
  PluginTextBuffer chip(kSnChipNameBytes), made(kSnMakerBytes);
  entries_.SN_GetDeviceInfo(chip.data(), made.data());
  chipName = chip.Text();
  maker = made.Text();
  return true;
}

bool CSnPluginHost::CallSnGetDataBeforeProgramming(int chipNumber, int& zone, std::uint8_t* data, int& length,
                                                   int& address) {
  if (!entries_.SN_GetDataBeforeProgramming) return Missing("SN_GetDataBeforeProgramming");
  return entries_.SN_GetDataBeforeProgramming(chipNumber, &zone, data, &length, &address) != 0;
}

bool CSnPluginHost::CallSnDoAfterProgramming(int chipNumber, std::string& message) {
  if (!entries_.SN_DoAfterProgramming) return Missing("SN_DoAfterProgramming");
  PluginTextBuffer text(kSnMessageBytes);
  const bool ok = entries_.SN_DoAfterProgramming(chipNumber, text.data()) != 0;
  // Read whatever the result was, so a plug-in can explain a refusal. Only a missing entry leaves
  // message as it was.
  message = text.Text();
  return ok;
}

int CSnPluginHost::CallSnGetSNRange(int index, int& zone, std::uint32_t& address, std::uint32_t& length) {
  if (!entries_.SN_GetSNRange) {
    Missing("SN_GetSNRange");
    return 0;
  }
  // The caller's values go in as starting values, so an answer the plug-in leaves unset comes back
  // unchanged.
  unsigned a = address, l = length;
  const int r = entries_.SN_GetSNRange(index, &zone, &a, &l);
  address = a;
  length = l;
  return r;
}

void CSnPluginHost::MarkSnRanges(CZoneBuffer& buffer) {
  buffer.ClearSolidSection();
  int zone = 0;
  std::uint32_t address = 0, length = 0;
  // The result is the highest range index, not a count: 2 means ranges 0, 1 and 2, and a negative
  // one means none. Index 0 is asked again in the loop.
  const int last = CallSnGetSNRange(0, zone, address, length);
  // Without the entry its message has been shown once; there is nothing to ask for.
  if (last < 0 || !entries_.SN_GetSNRange) return;
  if (last >= kMaxSolidSections)
    Tell(Txt(T_SnTooManyRanges, {std::to_string(std::int64_t{last} + 1), std::to_string(kMaxSolidSections)}));
  // With 16 marks, an answer of 20 is reported as 21 ranges and only indexes 0 to 15 are asked
  // for.
  const int lastAsked = std::min(last, kMaxSolidSections - 1);
  for (int i = 0; i <= lastAsked; ++i) {
    // Reset on each pass, so a range the plug-in does not fill in cannot inherit the one before.
    zone = 0;
    address = length = 0;
    CallSnGetSNRange(i, zone, address, length);
    // Nothing to mark; the answer of a plug-in without the entry ends here too.
    if (length == 0) continue;
    const int z = EnabledZone(buffer, zone);
    bool fits = false;
    if (z >= 0) {
      // Counted in the zone's units (words in a word zone), without wrap-around.
      const std::int64_t first = buffer.OffsetOfDeviceAdr(z, address);
      // In a zone of two-byte units a length of 4 covers 8 bytes.
      const std::uint64_t bytes = std::uint64_t{length} * static_cast<std::uint64_t>(buffer.UnitBytes(z));
      fits = first >= 0 && static_cast<std::uint64_t>(first) + bytes <= buffer.GetZoneSizes(z);
    }
    // The section's last address is inclusive: address 0x10 with length 4 ends at 0x13. A failed
    // check skips the append, so z is never -1 there.
    if (!fits || !buffer.AppendSolidSection(z, address, address + length - 1, kRangeFill, kRangeFrame))
      Tell("Ero of Function: SN_GetSNRange!");
  }
}

bool CSnPluginHost::GetSnDataBeforeProgramming(CZoneBuffer& buffer, int chipNumber, bool show) {
  int maxBytes = 0;
  if (!CallSnGetMaxSNBytes(maxBytes)) {
    Tell("Failed Calling Fuction: SN_GetMaxSNBytes!");
    return false;
  }
  // Zero is accepted; the plug-in then has just the slack to write into. The upper limit also
  // keeps the sum below from overflowing an int.
  if (maxBytes < 0 || maxBytes > kSnMaxBytesLimit) {
    Tell("Ero of Function: SN_GetMaxSNBytes!");
    return false;
  }
  const int capacity = maxBytes + kSnDataSlack;
  std::vector<std::uint8_t> data(static_cast<std::size_t>(capacity), 0);
  int zone = 0, length = 0, address = 0;
  if (!CallSnGetDataBeforeProgramming(chipNumber, zone, data.data(), length, address)) {
    Tell("Failed Calling Fuction: SN_GetDataBeforeProgramming!");
    return false;
  }
  if (length < 0 || length > capacity) {
    Tell("Ero of data length!");
    return false;
  }
  // The plug-in's highest zone number always means the highest zone the chip has.
  int last = -1;
  const int zones = buffer.GetZones(last);
  // If the chip has 3 zones and the highest is number 4, an answer of 2 becomes 4. This must come
  // before the zone is checked.
  if (zones > 0 && zone == zones - 1) zone = last;
  const int z = EnabledZone(buffer, zone);
  if (z < 0) {
    Tell("Ero of zone!");
    return false;
  }
  // The address counts in the zone's units; the buffer places it as its increment and marks do.
  const std::int64_t offset = address < 0 ? -1 : buffer.OffsetOfDeviceAdr(z, static_cast<std::uint64_t>(address));
  if (offset < 0) {
    Tell("Ero of begin Address!");
    return false;
  }
  // The sum is taken in 64 bits and tested before the casts to 32 bits, so it cannot wrap into
  // range.
  if (static_cast<std::uint64_t>(offset) + static_cast<std::uint64_t>(length) > buffer.GetZoneSizes(z) ||
      !buffer.SetData(z, static_cast<std::uint32_t>(offset), static_cast<std::uint32_t>(length), data.data(), true)) {
    Tell("Ero of setting data to buffer!");
    return false;
  }
  if (show) buffer.MakeVisible(static_cast<unsigned>(z), static_cast<std::uint32_t>(buffer.ByteAdrOfOffset(z, static_cast<std::uint32_t>(offset))));
  // As the buffer holds them, and so the chip gets them (a word zone keeps only its word's bits).
  data.resize(static_cast<std::size_t>(length));
  // Reads back over the plug-in's own bytes. If that fails the write still stands and the call
  // succeeds, with nothing to display.
  if (!buffer.GetData(z, static_cast<std::uint32_t>(offset), static_cast<std::uint32_t>(length), data.data())) data.clear();
  // Reached only after a successful write, so a failed call leaves the previous chip's bytes in
  // GivenText.
  given_ = std::move(data);
  // The plug-in's own ranges part what it wrote: its number, a check sum, ...
  givenParts_.clear();
  for (const tgSolidSection& range : buffer.GetSolidSections()) {
    if (range.zone != z) continue;
    // Both edges of a range can split the data. For 10 bytes written at offset 0x100 and a range
    // over offsets 0x100 to 0x107, the edges are 0 and 8; 0 is dropped, 8 is kept, and the end
    // added below gives parts of 8 and 2 bytes.
    for (const std::uint64_t adr : {std::uint64_t{range.firstAdr}, std::uint64_t{range.lastAdr} + 1}) {
      const std::int64_t at = buffer.OffsetOfDeviceAdr(z, adr) - offset;
      if (at > 0 && at < static_cast<std::int64_t>(given_.size())) givenParts_.push_back(static_cast<std::size_t>(at));
    }
  }
  // Ranges come in the order they were marked, while GivenText walks upwards. The total size goes
  // last because every kept edge is smaller.
  std::sort(givenParts_.begin(), givenParts_.end());
  givenParts_.push_back(given_.size());
  return true;
}

std::string CSnPluginHost::GivenText() const {
  std::string text;
  std::size_t from = 0;
  for (const std::size_t to : givenParts_) {
    // Adjoining ranges give the same edge twice, and empty data gives a single end of 0; neither
    // makes a part.
    if (to <= from) continue;
    const auto first = given_.begin() + static_cast<std::ptrdiff_t>(from), last = given_.begin() + static_cast<std::ptrdiff_t>(to);
    if (!text.empty()) text += ' ';
    // A part of printable characters reads as text; any other in hexadecimal, as the hex view shows it.
    if (std::all_of(first, last, [](std::uint8_t b) { return b >= 0x20 && b < 0x7F && b != '"'; })) {
      text += '"' + std::string(first, last) + '"';
    } else {
      for (auto b = first; b != last; ++b) text += (b == first ? "" : " ") + HexUpper(*b, 2);
    }
    from = to;
  }
  return text;
}

bool CSnPluginHost::DoSnAfterProgramming(int chipNumber, std::string& message) {
  // With the entry missing, the user gets two messages: the wrapper's and the one below.
  const bool ok = CallSnDoAfterProgramming(chipNumber, message);
  if (!ok) Tell("The return value is false(SN_DoAfterProgramming)!");
  return ok;
}

}  // namespace fb
