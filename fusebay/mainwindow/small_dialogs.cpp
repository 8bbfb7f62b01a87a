/*
 * Works out what several small dialogs show and do, in free functions that keep no state between
 * calls. Input that cannot be used gives nullopt or a fixed fallback value, which the caller can
 * test. RunProtectSequence alone drives a device, through the interface it is handed, and
 * AlgorithmLibraryDate alone touches the file system.
 */
#include "fusebay/mainwindow/small_dialogs.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <system_error>

#include "base/text.h"

namespace fb {

int NandSizeIndex(const NandRangeGroup& range) {
  if (range.EndAdr < range.BgnAdr) return 0;
  // Both ends are inclusive, so 1 MB from 0 ends at 0xFFFFF and divides to 0, the first item.
  const std::uint32_t index = (range.EndAdr - range.BgnAdr) / kNandSizeStep;
  return static_cast<int>(std::min<std::uint32_t>(index, kNandSizeItems - 1));
}

std::optional<NandRangeGroup> NandRangeFor(std::uint32_t bgnAdr, int sizeIndex) {
  if (sizeIndex < 0 || sizeIndex >= kNandSizeItems) return std::nullopt;
  // Summed in 64 bits so that passing 4 GiB is seen: start 0xFFF00000 with item 0 ends at
  // 0xFFFFFFFF and is accepted, with item 1 at 0x1000FFFFF and is refused.
  const std::uint64_t end = std::uint64_t{bgnAdr} + std::uint64_t(sizeIndex) * kNandSizeStep + (kNandSizeStep - 1);
  if (end > 0xFFFFFFFFu) return std::nullopt;
  return NandRangeGroup{bgnAdr, static_cast<std::uint32_t>(end)};
}

ErrorCode RunProtectSequence(IProtectSteps& steps, IProgress& bar, bool protect) {
  const ErrorCode pins = steps.CheckPinContact();
  // The unprotect dialog leaves its bar alone when the pins fail.
  if (protect || pins == ec::Ok) bar.SetProgress(0);
  if (pins != ec::Ok) return pins;
  // Three steps for either: a finished unprotect ends at its end, not at 3 of 100.
  bar.SetMaxValue(3);
  if (const ErrorCode on = steps.PowerOn(); on != ec::Ok) {
    (void)steps.PowerOff();  // a half-done power-on must not leave the socket live
    return on;
  }
  bar.SetProgress(1);
  if (const ErrorCode done = protect ? steps.Protect() : steps.Unprotect(); done != ec::Ok) {
    (void)steps.PowerOff();  // the operation's failure is what the user needs to hear of
    return done;
  }
  bar.SetProgress(2);
  const ErrorCode off = steps.PowerOff();
  // The bar fills only once the power-off succeeded; a failed one leaves it at 2, and its error is
  // what the caller gets.
  if (off == ec::Ok) bar.SetProgress(3);
  return off;
}

std::optional<std::uint8_t> ParsePasswordByte(const std::string& text) {
  if (text.empty() || text.size() > 2) return std::nullopt;
  unsigned value = 0;
  for (char c : text) {
    const int d = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
    if (d < 0) return std::nullopt;
    // "7F" gives 7 x 16 + 15 = 127; two digits at most keep the value within 255, so the cast
    // below loses nothing.
    value = value * 16 + static_cast<unsigned>(d);
  }
  return static_cast<std::uint8_t>(value);
}

UpgradeRows UpgradeRowsFor(int boardVersion) {
  UpgradeRows r;
  if (boardVersion == 2) {
    r = {true, true, true, true, true, true};
  } else if (boardVersion == 3 || boardVersion == 4) {
    r.onOffered = r.onTicked = r.onLabels = true;
    r.offTicked = true;  // disabled, still ticked: the offline firmware goes with the online one
  }
  return r;
}

int FirmwareVersion(bool read, int major, int minor) { return read ? major * 10 + minor : 0; }

std::string FirmwareVersionText(int version) {
  if (version == 0) return "unknown";
  return std::to_string(version / 10) + "." + std::to_string(version % 10);
}

std::string FirmwareVersionsText(int online, int offline) {
  if (online == 0 && offline == 0) return {};
  return FirmwareVersionText(online) + "/" + FirmwareVersionText(offline);
}

std::optional<std::string> AlgorithmLibraryDate(const std::filesystem::path& folder) {
  for (const char* suffix : {".bl", ".ov"}) {
    // Starts empty for each suffix, so ".ov" files count only when no ".bl" file gave a time.
    std::optional<std::time_t> best;
    std::error_code ec;
    // The error_code forms do not throw: a folder that cannot be opened ends the loop at once and
    // leads to nullopt.
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
      const std::string name = it->path().filename().string();
      if (name.size() <= 3 || !EqualsNoCase(name.substr(name.size() - 3), suffix)) continue;
      struct stat st {};
      if (::stat(it->path().c_str(), &st) != 0) continue;
      if (!best || st.st_mtime > *best) best = st.st_mtime;
    }
    if (best) {
      std::tm utc{};
      gmtime_r(&*best, &utc);
      char text[32];
      std::snprintf(text, sizeof text, "%04d.%02d.%02d", utc.tm_year + 1900, utc.tm_mon + 1, utc.tm_mday);
      return std::string(text);
    }
  }
  return std::nullopt;
}

}  // namespace fb
