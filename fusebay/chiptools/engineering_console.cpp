/*
 * Carries out the console's button actions and logs what came of them. An action first parses its
 * field texts, then checks bounds and zone, and only then touches the hardware, so rejected input
 * sends nothing. The upper group works through comm_ and needs Show to have run first, because
 * Show builds the zone list and fills the link's zone slots. The lower group calls the USB layer
 * directly through OnDevice, and its writes wait until ConfirmRawAccess has had a yes. The
 * returned outcome says how far a request got; a failed transfer still counts as Done.
 */
#include "fusebay/chiptools/engineering_console.h"

#include <algorithm>
#include <fstream>
#include <iterator>

#include "base/disk_names.h"
#include "base/messages.h"
#include "fusebay/chiptools/console_text.h"
#include "fusebay/common/sinks.h"
#include "fusebay/link/basic_comm.h"
#include "fusebay/link/basic_info.h"
#include "fusebay/link/feedback.h"

namespace fb {

namespace {

constexpr int kRawDevice = 0;
constexpr int kRawTimeoutMs = 1000;
constexpr int kFileTimeoutMs = 5000;
constexpr int kCustomTimeoutMs = 2000;
constexpr int kControllerRequest = 0xA0;
constexpr int kCpuControl = 0xE600;
constexpr std::uint8_t kCommandMark = 0x68;

}  // namespace

// The context is copied, but chip and comm are held by reference and must outlive the console.
CEngineeringConsole::CEngineeringConsole(const AppContext& app, CBasicInfo& chip, CBasicComm& comm,
                                         LogSink log)
    : app_(app), chip_(chip), comm_(comm), log_(std::move(log)) {}

void CEngineeringConsole::Show() {
  zones_.clear();
  // Zone 0's mode decides the base of every entry: with a word-wide zone 0, a Begin of 0x100 is
  // listed as 0x200, whatever the entry's own mode.
  const bool words = chip_.Zone[0].WordMode;
  for (int k = 0; k < kZoneCount; ++k) {
    const tgZoneInfo& z = chip_.Zone[static_cast<std::size_t>(k)];
    if (!z.Present) continue;
    // The zone number is stored because absent zones are skipped and positions shift: with only
    // zones 0 and 2 present, entry 1 is zone 2.
    zones_.push_back({ZoneName(z.Name), k, words ? z.Begin * 2 : z.Begin});
  }
  // The slots straight from the chip record; the Option texts stay as they are.
  for (int k = 0; k < kZoneCount; ++k) {
    const auto i = static_cast<std::size_t>(k);
    const tgZoneInfo& z = chip_.Zone[i];
    // Starts from the slot's current content, so that fields not assigned below survive the
    // write-back.
    tgRangeType slot = comm_.ZoneRange(i);
    slot.Present = z.Present ? 1 : 0;
    slot.WordMode = z.WordMode;
    slot.WordCount = z.WordCount;
    slot.InitMaskValue = z.InitMaskValue;
    slot.End = z.End;
    // Zone 0's slot starts at 0 whatever the record says, while its list entry above keeps the
    // record's Begin as base.
    slot.Begin = k == 0 ? 0 : z.Begin;
    // Read and program entries of successive zones lie two apart, so zone 2 uses kOpRead0 + 4 and
    // kOpProgram0 + 4. The same index serves the opcode and its timeout.
    const auto read = static_cast<std::size_t>(kOpRead0 + 2 * k);
    const auto program = static_cast<std::size_t>(kOpProgram0 + 2 * k);
    slot.ReadOpcode = chip_.Opcode[read];
    slot.ReadTimeout = chip_.Timeout[read];
    slot.ProgramOpcode = chip_.Opcode[program];
    slot.ProgramTimeout = chip_.Timeout[program];
    comm_.SetZoneRange(i, slot);
  }
}

// Zero in the erase slot counts as no erase. Erase does not consult this itself, so the answer is
// for the caller to act on.
bool CEngineeringConsole::CanErase() const { return chip_.Opcode[kOpErase] != 0; }

// Gives null for a negative entry or one past the list, which Read and Program turn into a
// refusal. The pointer is good only until Show rebuilds the list.
const ConsoleZone* CEngineeringConsole::Entry(int entry) const {
  if (entry < 0 || static_cast<std::size_t>(entry) >= zones_.size()) return nullptr;
  return &zones_[static_cast<std::size_t>(entry)];
}

void CEngineeringConsole::Log(const std::vector<std::string>& lines) {
  for (const std::string& l : lines) log_(l);
}

void CEngineeringConsole::Result(bool ok, std::string_view success, std::string_view failure) {
  Log(ok ? success : failure);
  Log(console::kSeparator);
  Log("");
}

void CEngineeringConsole::Result(ErrorCode r, std::string_view success, std::string_view failure) {
  Log(r == ec::Ok ? success : failure);
  // The reason goes between the verdict and the separator, so that one action stays one block in
  // the log.
  SayWhy(r);
  Log(console::kSeparator);
  Log("");
}

// Adds a line for ec::Communication alone, so callers may pass any result, success included, as
// Buzz does.
void CEngineeringConsole::SayWhy(ErrorCode r) {
  // Nothing reached the programmer: held elsewhere or gone, as every window says, or the link lost;
  // the link light says so as the operations make it.
  if (r != ec::Communication) return;
  MarkLinkLost(*app_.host, r);
  Log(">>" + LinkFailureText(app_, comm_, r));
}

ConsoleOutcome CEngineeringConsole::BadNumber(std::string_view text) {
  app_.prompt->Ask("", console::ConversionError(text), PromptButtons::Ok, PromptIcon::Error);
  return ConsoleOutcome::BadNumber;
}

// Borrows the failure form of Result, so a refusal ends with the same separator and blank line as
// a finished action.
ConsoleOutcome CEngineeringConsole::Refuse(const std::string& line) {
  Result(false, "", ">>" + line);
  return ConsoleOutcome::Refused;
}

void CEngineeringConsole::ResyncFirst() {
  // A resync that fails shows in the action after it.
  [[maybe_unused]] ErrorCode resync = comm_.Resync();
}

// --- upper group -----------------------------------------------------------------------------

ConsoleOutcome CEngineeringConsole::PowerOn() {
  ResyncFirst();
  const ErrorCode r = comm_.PowerOn(true, nullptr, 0);
  // Set on success only; ReadId reads this flag to decide whether its failure needs the power-on
  // hint.
  if (r == ec::Ok) poweredHere_ = true;
  Result(r, Txt(T_ConsolePowerOnOk), Txt(T_ConsolePowerOnFailed));
  return ConsoleOutcome::Done;
}

ConsoleOutcome CEngineeringConsole::PowerOff() {
  ResyncFirst();
  const ErrorCode r = comm_.PowerOff(true);
  // After a failed power-off the flag stays as it was, since the chip may still have power.
  if (r == ec::Ok) poweredHere_ = false;
  Result(r, Txt(T_ConsolePowerOffOk), Txt(T_ConsolePowerOffFailed));
  return ConsoleOutcome::Done;
}

ConsoleOutcome CEngineeringConsole::ReadId(std::string_view powerOnCaption) {
  ResyncFirst();
  std::string id;
  const ErrorCode r = comm_.ReadId(&id);
  if (r == ec::Ok) {
    Result(true, Txt(T_ConsoleReadIdOk, {id}), {});
    return ConsoleOutcome::Done;
  }
  // Written out instead of using Result, because the hint has to come before the separator.
  Log(Txt(T_ConsoleReadIdFailed));
  SayWhy(r);
  // An unpowered chip gives no ID; until the console has powered it, the failure says what to do
  // (unless nothing reached the programmer at all).
  if (!poweredHere_ && r != ec::Communication) Log(Txt(T_ConsolePowerOnFirst, {powerOnCaption}));
  Log(console::kSeparator);
  Log("");
  return ConsoleOutcome::Done;
}

ConsoleOutcome CEngineeringConsole::Erase(const std::function<void()>& beforeErase) {
  ResyncFirst();
  Log(Txt(T_ConsoleErasing));
  // The default argument is an empty std::function, and calling that would throw.
  if (beforeErase) beforeErase();
  Result(comm_.EraseChip(), Txt(T_ConsoleEraseOk), Txt(T_ConsoleEraseFailed));
  return ConsoleOutcome::Done;
}

ConsoleOutcome CEngineeringConsole::Read(std::string_view address, std::string_view length,
                                         int entry, IProgress* bar) {
  const auto offset = console::ParseHex(address, 0);
  if (!offset) return BadNumber(address);
  const auto count = console::ParseHex(length, 1);
  if (!count) return BadNumber(length);
  const ConsoleZone* zone = Entry(entry);
  if (!zone) return Refuse(Txt(T_ConsoleNoZoneToRead));
  // Compared as unsigned before the cast to int, so FFFFFFFF is refused here instead of becoming a
  // negative count.
  if (*count > static_cast<std::uint32_t>(kMaxReadLength)) return Refuse(Txt(T_ConsoleLengthOverFFFF));
  if (bar) bar->SetMaxValue(static_cast<std::int32_t>(*count));
  ResyncFirst();
  // The buffer holds 65536 bytes and the largest accepted length is 65535, so both the read and
  // the dump of n bytes stay inside it.
  std::vector<std::uint8_t> buffer(console::kCommandBufferSize);
  const int n = static_cast<int>(*count);
  // The typed offset and the zone's base are handed over separately, not added here. Any nonzero
  // code takes the failure branch.
  if (ErrorCode r = comm_.ReadZone(*offset, n, buffer.data(), zone->zone, bar, zone->base)) {
    Log(Txt(T_ConsoleReadFailed));
    SayWhy(r);
    Log(console::kSeparator);
    return ConsoleOutcome::Done;
  }
  Log(Txt(T_ConsoleReadOk));
  Log("");
  Log(Txt(T_ConsoleDataRead));
  Log(console::Dump(std::span(buffer).first(static_cast<std::size_t>(n))));
  Log(console::kSeparator);
  return ConsoleOutcome::Done;
}

ConsoleOutcome CEngineeringConsole::Program(std::string_view address, std::string_view length,
                                            std::string_view value, bool fromBuffer, int entry,
                                            IProgress* bar) {
  const auto offset = console::ParseHex(address, 0);
  if (!offset) return BadNumber(address);
  const auto count = console::ParseHex(length, 1);
  if (!count) return BadNumber(length);
  const auto fill = console::ParseHex(value, 0xFF);
  if (!fill) return BadNumber(value);
  const ConsoleZone* zone = Entry(entry);
  if (!zone) return Refuse(Txt(T_ConsoleNoZoneToProgram));
  if (*count > static_cast<std::uint32_t>(kMaxReadLength)) return Refuse(Txt(T_ConsoleLengthOverFFFF));
  // Only the low byte of the value is used: 1A5 fills with A5. With fromBuffer the vector merely
  // provides the room that GetData writes into.
  std::vector<std::uint8_t> data(*count, static_cast<std::uint8_t>(*fill));
  // The buffer refuses a range past the zone's end; nothing half-filled goes out.
  if (fromBuffer && !app_.zones->GetData(zone->zone, *offset, *count, data.data()))
    return Refuse(Txt(T_ConsoleNotInBuffer));
  // Comes after the last refusal, so a refused request leaves the bar as it was.
  if (bar) bar->SetMaxValue(static_cast<std::int32_t>(*count));
  ResyncFirst();
  const ErrorCode r =
      comm_.ProgramZone(*offset, *count, data.data(), zone->zone, bar, static_cast<unsigned>(zone->base));
  Result(r, Txt(T_ConsoleProgramOk), Txt(T_ConsoleProgramFailed));
  return ConsoleOutcome::Done;
}

ConsoleOutcome CEngineeringConsole::Custom(std::string_view order) {
  console::ByteList list = console::ParseByteList(order, console::kCommandBufferSize);
  if (list.badNumber) return BadNumber(order);
  if (list.tooLong) return Refuse(Txt(T_ConsoleCommandTooLong));
  if (list.bytes.empty()) return ConsoleOutcome::Nothing;
  // Full size and zero-filled, so bytes 1 and 6 can be examined and a whole packet copied even
  // when only one byte was typed.
  std::vector<std::uint8_t> buffer(console::kCommandBufferSize);
  std::copy(list.bytes.begin(), list.bytes.end(), buffer.begin());
  std::vector<std::uint8_t> reply(console::kCommandBufferSize);
  ErrorCode r;
  // The typed text 01,68 takes the packet path, while 01,02 or a lone 68 goes out as a frame,
  // because the mark counts only in second place. On the packet path a byte 6 of 38 (56) passes
  // and 39 is refused.
  if (buffer[1] == kCommandMark) {
    // Byte 6 is the parameter length; the packet has room for 56 after its head.
    if (buffer[6] > kMaxPacketParams) return Refuse(Txt(T_ConsolePacketTooLong));
    ResyncFirst();
    tgCommandPacket packet{};
    tgStatusPacket status{};
    std::copy_n(buffer.begin(), packet.size(), packet.begin());
    r = comm_.SendPacket(packet, status, kCustomTimeoutMs);
    std::copy(status.begin(), status.end(), reply.begin());
  } else {
    ResyncFirst();
    r = comm_.SendFrame(buffer, reply, kCustomTimeoutMs);
  }
  if (r == ec::Ok) {
    Log(Txt(T_ConsoleCustomOk));
    Log("");
    Log(Txt(T_ConsoleReply));
    // Shows 64 bytes on both paths, however short the answer; places that were never written
    // appear as 00.
    Log(console::Dump(std::span(reply).first(64)));
  } else {
    Log(Txt(T_ConsoleCustomFailed));
    SayWhy(r);
  }
  Log(console::kSeparator);
  Log("");
  return ConsoleOutcome::Done;
}

ConsoleOutcome CEngineeringConsole::Buzz(std::string_view first, std::string_view second,
                                         std::uint32_t& nextFirst) {
  const auto d = console::ParseDecimal(first, 0);
  if (!d) return BadNumber(first);
  const auto l = console::ParseDecimal(second, 0);
  if (!l) return BadNumber(second);
  // Just the low byte of each number reaches the buzzer: 300 is sent as 44. The follow-up value
  // below counts on from the full number and becomes 301.
  const int a = static_cast<int>(*d & 0xFF), b = static_cast<int>(*l & 0xFF);
  ErrorCode r = comm_.SoundBuzzer(a, b);
  // The buzzer test sends no resync of its own; one that found the link lost tries once more after
  // one, so that a programmer plugged in again buzzes instead of failing until another button
  // resyncs.
  if (r == ec::Communication && comm_.Resync() == ec::Ok) r = comm_.SoundBuzzer(a, b);
  Log(Txt(r == ec::Ok ? T_ConsoleBuzzOk : T_ConsoleBuzzFailed));
  SayWhy(r);
  Log(console::kSeparator);
  // Set whether or not the buzzer worked, but left untouched when a field is a bad number. After
  // 4294967295 it wraps to 0.
  nextFirst = *d + 1;
  return ConsoleOutcome::Done;
}

// --- lower panel -------------------------------------------------------------------------------

bool CEngineeringConsole::ConfirmRawAccess() {
  if (confirmed_) return true;
  // Only a yes is remembered; after any other answer the next action that needs consent asks
  // again.
  confirmed_ = app_.prompt->Ask(Txt(T_ConsoleWarningTitle), Txt(T_ConsoleRawAccess), PromptButtons::YesNo,
                                PromptIcon::Warning) == PromptAnswer::Yes;
  return confirmed_;
}

int CEngineeringConsole::OnDevice(const std::function<int(linkvane::ILinkvane&)>& call) {
  // Held until the function returns, so the lock covers the first call, the reopening and the
  // second call together.
  auto lock = comm_.LockLink();
  linkvane::ILinkvane& usb = comm_.Transport().Usb();
  int result = call(usb);
  // Only kNoDevice leads to a second try, and only when the low byte of OpenDevice's result is
  // nonzero; other failures go back unchanged. The passed function can therefore run twice and
  // must give the same request both times.
  if (result == linkvane::kNoDevice && (usb.OpenDevice(kRawDevice) & 0xFF) != 0) result = call(usb);
  return result;
}

ConsoleOutcome CEngineeringConsole::Vendor(const VendorFields& f) {
  const auto request = console::ParseHex(f.request, 0);
  if (!request) return BadNumber(f.request);
  const auto value = console::ParseHex(f.value, 0);
  if (!value) return BadNumber(f.value);
  const auto index = console::ParseHex(f.index, 0);
  if (!index) return BadNumber(f.index);
  const auto length = console::ParseHex(f.length, 0);
  if (!length) return BadNumber(f.length);
  console::ByteList data = console::ParseByteList(f.data, console::kVendorBufferSize);
  if (data.badNumber) return BadNumber(f.data);
  if (data.tooLong) return Refuse(Txt(T_ConsoleDataTooLong));
  // Only the out direction asks, and only after the fields have parsed, so nobody confirms a
  // request that would then be rejected.
  if (f.out && !ConfirmRawAccess()) return ConsoleOutcome::Declined;
  // Zeroed throughout, so a length beyond the typed data sends zeros: data 01,02 with length 4
  // goes out as 01 02 00 00.
  std::array<std::uint8_t, console::kVendorBufferSize> buffer{};
  std::copy(data.bytes.begin(), data.bytes.end(), buffer.begin());
  // A length above 64 is cut to 64 instead of refused, which keeps the transfer inside the buffer.
  const int n = static_cast<int>(std::min<std::uint32_t>(*length, console::kVendorBufferSize));
  // The result is not shown, as for Hold and Run.
  OnDevice([&](linkvane::ILinkvane& usb) {
    return usb.Vendor_Request(kRawDevice, static_cast<int>(*request), static_cast<int>(*value),
                              static_cast<int>(*index), f.out ? 1 : 0, n, buffer.data(), kRawTimeoutMs);
  });
  return ConsoleOutcome::Done;
}

// Serves Hold with byte 1 and Run with byte 0. Consent is needed for both directions here, unlike
// in Vendor. An inbound answer lands in the local parameter and is not shown.
ConsoleOutcome CEngineeringConsole::ControlByte(std::uint8_t byte, bool out) {
  if (!ConfirmRawAccess()) return ConsoleOutcome::Declined;
  OnDevice([&](linkvane::ILinkvane& usb) {
    return usb.Vendor_Request(kRawDevice, kControllerRequest, kCpuControl, 0, out ? 1 : 0, 1, &byte,
                              kRawTimeoutMs);
  });
  return ConsoleOutcome::Done;
}

ConsoleOutcome CEngineeringConsole::ReadPipe(int pipe, std::string_view count) {
  const auto n = console::ParseDecimal(count, 0);
  if (!n) return BadNumber(count);
  // The count later becomes the transfer length for a fixed array, so it must be bounded before
  // the call.
  if (*n > static_cast<std::uint32_t>(kPipeBufferSize)) return Refuse(Txt(T_ConsoleCountNotRead));
  std::array<std::uint8_t, kPipeBufferSize> buffer{};
  const int got = OnDevice([&](linkvane::ILinkvane& usb) {
    return usb.ReadAvailableFromUsb(kRawDevice, pipe, buffer.data(), static_cast<int>(*n), kRawTimeoutMs);
  });
  if (got > 0) {
    Log(Txt(T_ConsoleReply));
    // The returned count is capped again before it sizes the span, so the dump cannot run past the
    // array.
    Log(console::Dump(std::span(buffer).first(static_cast<std::size_t>(std::min(got, kPipeBufferSize)))));
  } else {
    // Zero bytes and a negative result are reported alike. Pipe 0 gets the small-pipe text, any
    // other the large-pipe one.
    Log(Txt(pipe == 0 ? T_ConsoleSmallPipeNoData : T_ConsoleLargePipeNoData));
  }
  Log(console::kSeparator);
  Log("");
  return ConsoleOutcome::Done;
}

ConsoleOutcome CEngineeringConsole::WritePipe(int pipe, std::string_view count) {
  const auto n = console::ParseDecimal(count, 0);
  if (!n) return BadNumber(count);
  if (*n > static_cast<std::uint32_t>(kPipeBufferSize)) return Refuse(Txt(T_ConsoleCountNotSent));
  // Asked after the bounds check, so the question appears only for a transfer that can go out.
  if (!ConfirmRawAccess()) return ConsoleOutcome::Declined;
  std::array<std::uint8_t, kPipeBufferSize> buffer;
  buffer.fill(0xFF);
  const int written = OnDevice([&](linkvane::ILinkvane& usb) {
    return usb.WriteDataToUsb(kRawDevice, pipe, buffer.data(), static_cast<int>(*n), kRawTimeoutMs, 1, 0, 0);
  });
  if (written > 0) {
    Log(Txt(T_ConsoleDataSent));
    Log(console::Dump(std::span(buffer).first(static_cast<std::size_t>(std::min(written, kPipeBufferSize)))));
  } else {
    Log(Txt(pipe == 2 ? T_ConsoleSmallPipeNotWritten : T_ConsoleLargePipeNotWritten));
  }
  Log(console::kSeparator);
  Log("");
  return ConsoleOutcome::Done;
}

ConsoleOutcome CEngineeringConsole::SendFile(const std::filesystem::path& file,
                                             std::string_view count) {
  const auto n = console::ParseDecimal(count, 0);
  if (!n) return BadNumber(count);
  // A file named in GBK (copied from a Chinese Windows system) by the name it has on disk.
  const std::filesystem::path onDisk = OnDiskPath(file);
  std::ifstream in(onDisk, std::ios::binary);
  std::error_code error;
  // Opening alone proves too little, since some systems let a directory be opened as a stream. The
  // overload with an error code returns false where the other would throw.
  if (!in || !std::filesystem::is_regular_file(onDisk, error)) {
    Log(Txt(T_ConsoleFileFailed));
    return ConsoleOutcome::Done;
  }
  std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  if (in.bad()) {
    Log(Txt(T_ConsoleFileFailed));
    return ConsoleOutcome::Done;
  }
  if (*n > bytes.size()) return Refuse(Txt(T_ConsoleFileTooShort));
  // For a file of 100 bytes, 0 sends all 100 and 40 sends the first 40; 101 was refused above.
  const std::size_t send = *n == 0 ? bytes.size() : *n;
  if (!ConfirmRawAccess()) return ConsoleOutcome::Declined;
  const int written = OnDevice([&](linkvane::ILinkvane& usb) {
    // Pipe 3 is the one WritePipe calls large. The whole block goes in one call, hence a timeout
    // five times that of the other raw transfers.
    return usb.WriteDataToUsb(kRawDevice, 3, bytes.data(), static_cast<int>(send), kFileTimeoutMs, 1, 0, 0);
  });
  Log(Txt(written > 0 ? T_ConsoleFileOk : T_ConsoleFileFailed));
  return ConsoleOutcome::Done;
}

}  // namespace fb
