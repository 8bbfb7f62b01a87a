#pragma once
// Our layer in place of the USB class library through which the offline manager reaches each
// programmer: one CWirebus per connected programmer. Results are nonzero for success. Every
// transfer is bounded: a request beyond one call's limit (EEPROM 8 KiB, flash 64 KiB, CF
// 128 KiB) or outside the medium fails without anything being sent.
//
// Each object has a link of its own from the factory (so its device number is always 0); the
// factory decides the backend (simulator in memory or in a state folder, or USB).

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/linkvane/linkvane.h"
#include "protocol/wirebus_protocol.h"

namespace fb::wirebus {

// The CF card record as the caller reads it: byte 0 status (0 after a failed identify, 0xA1 no
// card in the quick check), byte 1 nonzero with a card, bytes 14..17 the sector count
// (big-endian).
struct _ATADEVICE {
  std::uint8_t bytes[kAtaDeviceSize] = {};
  std::uint8_t Status() const { return bytes[0]; }
  bool Present() const { return bytes[1] != 0; }
  std::uint32_t Sectors() const {
    return std::uint32_t{bytes[14]} << 24 | std::uint32_t{bytes[15]} << 16 |
           std::uint32_t{bytes[16]} << 8 | bytes[17];
  }
};

using LinkFactory = std::function<std::unique_ptr<linkvane::ILinkvane>()>;

class CWirebus {
 public:
  explicit CWirebus(LinkFactory links);
  virtual ~CWirebus();
  CWirebus(const CWirebus&) = delete;
  CWirebus& operator=(const CWirebus&) = delete;

  virtual int GetDeviceCount();
  // Programmer number, 0-based, in attachment order. The programmer this object had, back again
  // after it went away, is opened afresh on the link that kept the claim on it, so that no other
  // program can take it in between.
  virtual int OpenUsb(int number);
  // Whether programmer number is the one this object opened (it may have gone away since).
  bool IsProgrammer(int number);
  // After an OpenUsb that failed: the name of the program that holds that programmer ("" when
  // it cannot be told), or nullopt when no other program had it.
  const std::optional<std::string>& HeldBy() const { return heldBy_; }
  virtual int IsOpen();
  virtual void Close();
  // Brings command and status numbering back into step; callers never read the result.
  virtual int SnSync();
  // buffer[0] holds the query (4 model, 5 unit text); the reply is a zero-terminated text in
  // the same buffer, cut to length.
  virtual int SysCheck(std::uint8_t* buffer, int length);
  virtual int ReadEeprom(std::uint8_t* buffer, int length, std::uint16_t address);
  virtual int WriteEeprom(const std::uint8_t* buffer, int length, std::uint16_t address);
  // Four ID bytes; *length becomes 4.
  virtual int ReadFlashID(std::uint8_t* buffer, int* length);
  virtual int ReadFlashData(std::uint8_t* buffer, int length, std::uint32_t address);
  // The sector holding the address: 8 KiB below 0x10000, 64 KiB above.
  virtual int EraseFlash(std::uint32_t address);
  virtual int WriteFlash(const std::uint8_t* buffer, int length, std::uint32_t address);
  // Mode 1 identifies the card, mode 0 only checks that one is present.
  virtual int InitCf(_ATADEVICE* device, int mode);
  virtual int ReadCf(std::uint8_t* buffer, int length, std::uint32_t firstSector);
  virtual int WriteCf(const std::uint8_t* buffer, int length, std::uint32_t firstSector);
  // {1, state}: the status light.
  virtual int CtrlLed(const std::uint8_t* command, int length);

 private:
  // Sends the command and reads its status into packet; false unless the programmer accepted it.
  bool Transact(frames::CommandPacket& packet, int timeoutMs);
  // A command without a data phase whose status carries replyLength bytes from byte 8.
  bool Ask(frames::CommandPacket packet, std::uint8_t* reply, int replyLength, int timeoutMs);
  // A command with a data phase: its status, the data, the closing status.
  bool DataIn(frames::CommandPacket packet, std::uint8_t* buffer, std::uint32_t length, int timeoutMs);
  bool DataOut(frames::CommandPacket packet, const std::uint8_t* buffer, std::uint32_t length, int timeoutMs);
  bool Eeprom(std::uint8_t* buffer, int length, std::uint16_t address, int direction);
  bool SendCommand(std::uint8_t* packet);
  bool ReadStatus(std::uint8_t* packet, int timeoutMs);

  LinkFactory links_;
  std::unique_ptr<linkvane::ILinkvane> link_;
  std::string key_;  // the opened programmer's name, to tell whether it is still attached
  std::optional<std::string> heldBy_;
  int sequence_ = 0;
};

}  // namespace fb::wirebus
