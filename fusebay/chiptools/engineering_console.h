#pragma once
// The engineering console's actions without its window: single chip operations through the
// device link, and raw vendor requests and pipe transfers on device 0 of the USB link layer.
// Each action writes its entry into the log sink, in the active language; numbers come as the
// field texts.

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "base/error_codes.h"
#include "fusebay/common/app_context.h"
#include "platform/linkvane/linkvane.h"

namespace fb {

class CBasicComm;
class CBasicInfo;
class IProgress;

// One entry of the read and program zone lists.
struct ConsoleZone {
  std::string name;
  int zone = -1;
  int base = 0;  // the zone's Begin, doubled when zone 0 is word-wide
};

enum class ConsoleOutcome {
  Done,       // sent; the log says whether it worked
  Refused,    // outside a bound or without a zone: a log line, nothing sent
  BadNumber,  // a field is not a number: the conversion error was shown, nothing sent
  Declined,   // the user did not confirm raw access
  Nothing,    // nothing to send (an empty custom command)
};

class CEngineeringConsole {
 public:
  using LogSink = std::function<void(const std::string&)>;
  static constexpr int kMaxReadLength = 0xFFFF;
  static constexpr int kPipeBufferSize = 1024;
  static constexpr int kMaxPacketParams = 56;

  CEngineeringConsole(const AppContext& app, CBasicInfo& chip, CBasicComm& comm, LogSink log);

  // When the window is shown: the zone lists and the link's four zone slots from the chip.
  void Show();
  const std::vector<ConsoleZone>& Zones() const { return zones_; }
  bool CanErase() const;

  // --- upper group: the device link ---
  ConsoleOutcome PowerOn();
  ConsoleOutcome PowerOff();
  // A failure before the console powered the chip names the power-on button by its caption.
  ConsoleOutcome ReadId(std::string_view powerOnCaption);
  // beforeErase runs after the waiting line is logged (the window repaints there).
  ConsoleOutcome Erase(const std::function<void()>& beforeErase = {});
  // entry: a position in Zones(). Empty fields count as "0", "1" and "FF".
  ConsoleOutcome Read(std::string_view address, std::string_view length, int entry, IProgress* bar);
  ConsoleOutcome Program(std::string_view address, std::string_view length, std::string_view value,
                         bool fromBuffer, int entry, IProgress* bar);
  // A byte list; byte 1 0x68 makes it a command packet, anything else a frame.
  ConsoleOutcome Custom(std::string_view order);
  // Decimal fields; on return nextFirst holds the first parameter plus one.
  ConsoleOutcome Buzz(std::string_view first, std::string_view second, std::uint32_t& nextFirst);

  // --- lower panel: device 0 of the USB link layer, past the device link ---
  struct VendorFields {
    std::string_view request, value, index, length, data;
    bool out = true;
  };
  ConsoleOutcome Vendor(const VendorFields& f);
  ConsoleOutcome Hold(bool out) { return ControlByte(1, out); }
  ConsoleOutcome Run(bool out) { return ControlByte(0, out); }
  // pipe 0 or 1; a decimal count, at most 1024.
  ConsoleOutcome ReadPipe(int pipe, std::string_view count);
  // pipe 2 or 3; count bytes of 0xFF, at most 1024.
  ConsoleOutcome WritePipe(int pipe, std::string_view count);
  // count 0: the whole file; never more than the file holds.
  ConsoleOutcome SendFile(const std::filesystem::path& file, std::string_view count);

  // The lower panel's writing actions ask once per console; true after the user agreed.
  bool RawAccessConfirmed() const { return confirmed_; }

 private:
  ConsoleOutcome ControlByte(std::uint8_t byte, bool out);
  // A raw call on device 0; when the link has let the device go (a programmer that stopped
  // answering is closed), it is opened again once, so that Run can bring a held one back.
  int OnDevice(const std::function<int(linkvane::ILinkvane&)>& call);
  bool ConfirmRawAccess();
  ConsoleOutcome BadNumber(std::string_view text);
  ConsoleOutcome Refuse(const std::string& line);
  void Log(std::string_view line) { log_(std::string(line)); }
  void Log(const std::vector<std::string>& lines);
  void Result(bool ok, std::string_view success, std::string_view failure);
  // The same for a result code: a failure that never reached the programmer says why.
  void Result(ErrorCode r, std::string_view success, std::string_view failure);
  void SayWhy(ErrorCode r);
  void ResyncFirst();
  const ConsoleZone* Entry(int entry) const;

  AppContext app_;
  CBasicInfo& chip_;
  CBasicComm& comm_;
  LogSink log_;
  std::vector<ConsoleZone> zones_;
  bool confirmed_ = false;
  bool poweredHere_ = false;  // the console's own power-on, not yet undone by its power-off
};

}  // namespace fb
