/*
 * Runs a programmer over a USB link by pairing each numbered command packet with the status packet
 * that carries the same number. OpenUsb must succeed first; it sets the link and the key that
 * tells this programmer from others. Calls without a data phase go through Transact, directly or
 * by way of Ask, while flash and card transfers use DataIn or DataOut, which add the data and a
 * closing status. EEPROM access bypasses the packets and their numbering. Failures come back as 0.
 */
#include "platform/wirebus/wirebus.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace fb::wirebus {

namespace {

constexpr int kPacket = frames::kPacketBytes;
// The two values of status byte 2 that count as success; a matching status with another value
// fails the call.
constexpr std::uint8_t kDone = 0xA0, kAccepted = 0xAA;
constexpr int kPipeStatus = 0, kPipeIn = 1, kPipeCommand = 2, kPipeOut = 3;
// The programmer flash's time-outs are Fusebay's; the card takes as long as a flash write.
constexpr int kCommandMs = 1000;
constexpr int kFlashReadMs = 1000;
constexpr int kTransferMs = 4000;
constexpr int kEraseMs = 2000;
// Status packets of older commands that a read passes over before it gives up.
constexpr int kStaleLimit = 16;

}  // namespace

CWirebus::CWirebus(LinkFactory links) : links_(std::move(links)) {}

// In a destructor the virtual call resolves to this class's Close, whatever a derived class
// overrides.
CWirebus::~CWirebus() { Close(); }

// Counts on a temporary link, so it works before any open and leaves the current link alone.
int CWirebus::GetDeviceCount() {
  std::unique_ptr<linkvane::ILinkvane> probe = links_ ? links_() : nullptr;
  return probe ? std::max(0, probe->DeviceCount()) : 0;
}

bool CWirebus::IsProgrammer(int number) {
  return link_ && !key_.empty() && number >= 0 && link_->DeviceKey(number) == key_;
}

int CWirebus::OpenUsb(int number) {
  // HeldBy speaks for the latest OpenUsb alone.
  heldBy_.reset();
  // The link still holds the programmer's lock: opened again, it never lapses.
  if (IsProgrammer(number) && (link_->OpenDevice(number) & 0xFF) != 0) return 1;
  // From here the old claim is gone, even if the open below fails.
  Close();
  link_ = links_ ? links_() : nullptr;
  if (!link_) return 0;
  link_->Init(0);
  // Only the low byte of OpenDevice's result is tested, so 0x100 would count as failure.
  if (number < 0 || number >= link_->DeviceCount() || (link_->OpenDevice(number) & 0xFF) == 0) {
    heldBy_ = number >= 0 ? link_->HeldBy(number) : std::nullopt;
    link_.reset();
    return 0;
  }
  key_ = link_->DeviceKey(number);
  return 1;
}

// Searches by key because numbers shift as devices come and go. The link stays in place when
// nothing matches, so OpenUsb can still reopen on it.
int CWirebus::IsOpen() {
  if (!link_) return 0;
  int n = link_->DeviceCount();
  for (int i = 0; i < n; ++i)
    if (link_->DeviceKey(i) == key_) return 1;
  return 0;
}

void CWirebus::Close() {
  if (link_) link_->Destroy();
  link_.reset();
  key_.clear();
}

// Fills bytes 0 and 1; the caller sets the rest and ensures there is a link. The number advances
// even when the write fails, and wraps from 255 to 0 to fit its byte.
bool CWirebus::SendCommand(std::uint8_t* packet) {
  sequence_ = (sequence_ + 1) % 256;
  packet[0] = static_cast<std::uint8_t>(sequence_);
  packet[1] = frames::kCommandMark;
  return link_->WriteDataToUsb(0, kPipeCommand, packet, kPacket, kCommandMs, 1, 0, 0) == kPacket;
}

// Overwrites packet with what arrives. Statuses with another number are skipped, up to 17 reads in
// all, each with the full time-out, so the total wait can exceed timeoutMs.
bool CWirebus::ReadStatus(std::uint8_t* packet, int timeoutMs) {
  for (int i = 0; i <= kStaleLimit; ++i) {
    if (link_->ReadDataFromUsb(0, kPipeStatus, packet, kPacket, timeoutMs) != kPacket) return false;
    if (packet[0] == sequence_) return packet[2] == kDone || packet[2] == kAccepted;
  }
  return false;
}

int CWirebus::SnSync() {
  if (!link_) return 0;
  frames::CommandPacket packet{};
  packet[1] = frames::kCommandMark;
  packet[2] = frames::kCmdResync;
  return Transact(packet, kCommandMs) ? 1 : 0;
}

bool CWirebus::Transact(frames::CommandPacket& packet, int timeoutMs) {
  return link_ && SendCommand(packet.data()) && ReadStatus(packet.data(), timeoutMs);
}

// The packet is taken by value because the status replaces it. A status announcing fewer than
// replyLength bytes fails and leaves reply untouched; extra bytes are ignored.
bool CWirebus::Ask(frames::CommandPacket packet, std::uint8_t* reply, int replyLength, int timeoutMs) {
  if (!Transact(packet, timeoutMs)) return false;
  if (reply) {
    int n = std::min<int>(packet[6] | packet[7] << 8, kPacket - 8);
    if (n < replyLength) return false;
    std::memcpy(reply, packet.data() + 8, static_cast<std::size_t>(replyLength));
  }
  return true;
}

bool CWirebus::DataIn(frames::CommandPacket packet, std::uint8_t* buffer, std::uint32_t length, int timeoutMs) {
  if (!Transact(packet, kCommandMs)) return false;
  // A zero length skips the transfer, but the closing status is still read.
  if (length > 0 &&
      link_->ReadDataFromUsb(0, kPipeIn, buffer, static_cast<int>(length), timeoutMs) != static_cast<int>(length))
    return false;
  // Same number as the first status, since no command was sent in between. If this fails, the
  // buffer may already hold new data.
  return ReadStatus(packet.data(), timeoutMs);
}

bool CWirebus::DataOut(frames::CommandPacket packet, const std::uint8_t* buffer, std::uint32_t length,
                       int timeoutMs) {
  if (!Transact(packet, kCommandMs)) return false;
  if (length > 0 && link_->WriteDataToUsb(0, kPipeOut, buffer, static_cast<int>(length), timeoutMs, 1, 0, 0) !=
                        static_cast<int>(length))
    return false;
  return ReadStatus(packet.data(), timeoutMs);
}

bool CWirebus::Eeprom(std::uint8_t* buffer, int length, std::uint16_t address, int direction) {
  // Added as size_t so that a 16-bit address cannot wrap: 8190 + 2 just fits, 8191 + 2 is refused.
  if (!link_ || !buffer || length < 0 || std::size_t(address) + std::size_t(length) > kEepromSize) return false;
  return frames::TransferEeprom(*link_, 0, address, length, buffer, direction);
}

int CWirebus::SysCheck(std::uint8_t* buffer, int length) {
  if (!buffer || length < 1) return 0;
  frames::CommandPacket packet;
  if (buffer[0] == kQueryModel) {
    packet = frames::SubCommand(frames::kCmdQuery, frames::kQueryModelName);
  } else if (buffer[0] == kQueryUnitText) {
    const UndocumentedFrame& f = FrameOf(Undocumented::UnitText);
    packet = frames::SubCommand(f.code, f.sub);
  } else {
    return 0;
  }
  if (!Transact(packet, kCommandMs)) return 0;
  // Byte 6 counts the text and the zero that ends it.
  int n = std::min({std::max(packet[6] - 1, 0), kPacket - 8, length - 1});
  std::memcpy(buffer, packet.data() + 8, static_cast<std::size_t>(n));
  buffer[n] = 0;
  return 1;
}

int CWirebus::ReadEeprom(std::uint8_t* buffer, int length, std::uint16_t address) {
  return Eeprom(buffer, length, address, linkvane::kDirectionIn) ? 1 : 0;
}

int CWirebus::WriteEeprom(const std::uint8_t* buffer, int length, std::uint16_t address) {
  // An out request only reads the buffer.
  return Eeprom(const_cast<std::uint8_t*>(buffer), length, address, linkvane::kDirectionOut) ? 1 : 0;
}

int CWirebus::ReadFlashID(std::uint8_t* buffer, int* length) {
  if (!buffer || !length) return 0;
  const UndocumentedFrame& f = FrameOf(Undocumented::FlashId);
  if (!Ask(frames::SubCommand(f.code, f.sub), buffer, 4, kCommandMs)) return 0;
  *length = 4;
  return 1;
}

int CWirebus::ReadFlashData(std::uint8_t* buffer, int length, std::uint32_t address) {
  // The sign is tested before the cast, which would turn a negative length into a huge one. The
  // address is left for the programmer to judge.
  if (!buffer || length < 0 || std::size_t(length) > kMaxFlashCall) return 0;
  const auto n = static_cast<std::uint32_t>(length);
  return DataIn(frames::DataCommand(frames::kCmdProgrammerFlash, frames::kDataIn, n, address), buffer, n,
                kFlashReadMs)
             ? 1
             : 0;
}

int CWirebus::EraseFlash(std::uint32_t address) {
  // The wait for the status is the longer kEraseMs; there is no data phase.
  return Ask(frames::FlashEraseCommand(address), nullptr, 0, kEraseMs) ? 1 : 0;
}

int CWirebus::WriteFlash(const std::uint8_t* buffer, int length, std::uint32_t address) {
  if (!buffer || length < 0 || std::size_t(length) > kMaxFlashCall) return 0;
  const auto n = static_cast<std::uint32_t>(length);
  return DataOut(frames::DataCommand(frames::kCmdProgrammerFlash, frames::kDataOut, n, address), buffer, n,
                 kTransferMs)
             ? 1
             : 0;
}

int CWirebus::InitCf(_ATADEVICE* device, int mode) {
  if (!device) return 0;
  // Any mode other than 1 takes the quick check, which leaves the sector count 0.
  if (mode == 1) {
    const UndocumentedFrame& f = FrameOf(Undocumented::CardIdentify);
    return Ask(frames::SubCommand(f.code, f.sub), device->bytes, static_cast<int>(kAtaDeviceSize), kCommandMs)
               ? 1
               : 0;
  }
  // The quick check is the card-state query: its byte 9 says whether the slot holds a card.
  frames::CommandPacket packet = frames::SubCommand(frames::kCmdStorageCard, frames::kStorageCardState);
  if (!Transact(packet, kCommandMs)) return 0;
  *device = _ATADEVICE{};
  device->bytes[0] = packet[frames::kCardStateByte];
  device->bytes[1] = packet[frames::kCardStateByte] != frames::kNoCard ? 1 : 0;
  return 1;
}

int CWirebus::ReadCf(std::uint8_t* buffer, int length, std::uint32_t firstSector) {
  if (!buffer || length < 0 || std::size_t(length) > kMaxCfCall) return 0;
  const auto n = static_cast<std::uint32_t>(length);
  const UndocumentedFrame& f = FrameOf(Undocumented::CardRead);
  // The length is in bytes but the position is a sector number.
  return DataIn(frames::DataCommand(f.code, f.dataPipe, n, firstSector), buffer, n, kTransferMs) ? 1 : 0;
}

int CWirebus::WriteCf(const std::uint8_t* buffer, int length, std::uint32_t firstSector) {
  if (!buffer || length < 0 || std::size_t(length) > kMaxCfCall) return 0;
  const auto n = static_cast<std::uint32_t>(length);
  const UndocumentedFrame& f = FrameOf(Undocumented::CardWrite);
  return DataOut(frames::DataCommand(f.code, f.dataPipe, n, firstSector), buffer, n, kTransferMs) ? 1 : 0;
}

int CWirebus::CtrlLed(const std::uint8_t* command, int length) {
  if (!command || length != 2 || command[0] != frames::kControlLight) return 0;
  frames::CommandPacket packet = frames::SubCommand(frames::kCmdControl, frames::kControlLight);
  // SubCommand counts just the sub-command byte at 8; the state at byte 9 makes two, so {1, 4}
  // goes out as 02 00 01 04 from byte 6.
  packet[6] = 2;
  packet[9] = command[1];
  return Ask(packet, nullptr, 0, kCommandMs) ? 1 : 0;
}

}  // namespace fb::wirebus
