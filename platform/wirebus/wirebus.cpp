#include "platform/wirebus/wirebus.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace fb::wirebus {

namespace {

constexpr int kPacket = 64;
constexpr std::uint8_t kMark = 0x68;
constexpr std::uint8_t kResync = 0x20;
constexpr std::uint8_t kDone = 0xA0, kAccepted = 0xAA;
constexpr int kPipeStatus = 0, kPipeIn = 1, kPipeCommand = 2, kPipeOut = 3;
constexpr int kCommandMs = 1000;
constexpr int kTransferMs = 4000;
constexpr int kEraseMs = 2000;
// Status packets of older commands that a read passes over before it gives up.
constexpr int kStaleLimit = 16;

void PutLe32(std::uint8_t* at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) at[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

}  // namespace

CWirebus::CWirebus(LinkFactory links) : links_(std::move(links)) {}

CWirebus::~CWirebus() { Close(); }

int CWirebus::GetDeviceCount() {
  std::unique_ptr<linkvane::ILinkvane> probe = links_ ? links_() : nullptr;
  return probe ? std::max(0, probe->DeviceCount()) : 0;
}

int CWirebus::OpenUsb(int number) {
  Close();
  heldBy_.reset();
  link_ = links_ ? links_() : nullptr;
  if (!link_) return 0;
  link_->Init(0);
  if (number < 0 || number >= link_->DeviceCount() || (link_->OpenDevice(number) & 0xFF) == 0) {
    heldBy_ = number >= 0 ? link_->HeldBy(number) : std::nullopt;
    link_.reset();
    return 0;
  }
  key_ = link_->DeviceKey(number);
  return 1;
}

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

bool CWirebus::SendCommand(std::uint8_t* packet) {
  sequence_ = (sequence_ + 1) % 256;
  packet[0] = static_cast<std::uint8_t>(sequence_);
  packet[1] = kMark;
  return link_->WriteDataToUsb(0, kPipeCommand, packet, kPacket, kCommandMs, 1, 0, 0) == kPacket;
}

bool CWirebus::ReadStatus(std::uint8_t* packet, int timeoutMs) {
  for (int i = 0; i <= kStaleLimit; ++i) {
    if (link_->ReadDataFromUsb(0, kPipeStatus, packet, kPacket, timeoutMs) != kPacket) return false;
    if (packet[0] == sequence_) return packet[2] == kDone || packet[2] == kAccepted;
  }
  return false;
}

int CWirebus::SnSync() {
  if (!link_) return 0;
  std::uint8_t packet[kPacket] = {};
  packet[2] = kResync;
  if (!SendCommand(packet)) return 0;
  return ReadStatus(packet, kCommandMs) ? 1 : 0;
}

bool CWirebus::Command(std::uint8_t code, const std::uint8_t* params, int paramLength,
                       std::uint8_t* reply, int replyLength, int timeoutMs) {
  if (!link_ || paramLength > kPacket - 8) return false;
  std::uint8_t packet[kPacket] = {};
  packet[2] = code;
  packet[6] = static_cast<std::uint8_t>(paramLength);
  if (paramLength > 0) std::memcpy(packet + 8, params, static_cast<std::size_t>(paramLength));
  if (!SendCommand(packet) || !ReadStatus(packet, timeoutMs)) return false;
  if (reply) {
    int n = std::min<int>(packet[6] | packet[7] << 8, kPacket - 8);
    if (n < replyLength) return false;
    std::memcpy(reply, packet + 8, static_cast<std::size_t>(replyLength));
  }
  return true;
}

bool CWirebus::DataIn(std::uint8_t code, std::uint8_t* buffer, std::uint32_t length,
                      std::uint32_t at, int timeoutMs) {
  std::uint8_t packet[kPacket] = {};
  packet[2] = code;
  packet[3] = 1;
  packet[4] = kPipeIn;
  packet[6] = 8;
  PutLe32(packet + 8, length);
  PutLe32(packet + 12, at);
  if (!SendCommand(packet) || !ReadStatus(packet, kCommandMs)) return false;
  if (length > 0 &&
      link_->ReadDataFromUsb(0, kPipeIn, buffer, static_cast<int>(length), timeoutMs) != static_cast<int>(length))
    return false;
  return ReadStatus(packet, timeoutMs);
}

bool CWirebus::DataOut(std::uint8_t code, const std::uint8_t* buffer, std::uint32_t length,
                       std::uint32_t at, int timeoutMs) {
  std::uint8_t packet[kPacket] = {};
  packet[2] = code;
  packet[3] = 1;
  packet[4] = kPipeOut;
  packet[6] = 8;
  PutLe32(packet + 8, length);
  PutLe32(packet + 12, at);
  if (!SendCommand(packet) || !ReadStatus(packet, kCommandMs)) return false;
  if (length > 0 && link_->WriteDataToUsb(0, kPipeOut, buffer, static_cast<int>(length), timeoutMs, 1, 0, 0) !=
                        static_cast<int>(length))
    return false;
  return ReadStatus(packet, timeoutMs);
}

int CWirebus::SysCheck(std::uint8_t* buffer, int length) {
  if (!buffer || length < 1) return 0;
  std::uint8_t query = buffer[0];
  std::uint8_t packet[kPacket] = {};
  packet[2] = kCmdSysCheck;
  packet[6] = 1;
  packet[8] = query;
  if (!link_ || !SendCommand(packet) || !ReadStatus(packet, kCommandMs)) return 0;
  int n = std::min({static_cast<int>(packet[6] | packet[7] << 8), kPacket - 8, length - 1});
  std::memcpy(buffer, packet + 8, static_cast<std::size_t>(n));
  buffer[n] = 0;
  return 1;
}

int CWirebus::ReadEeprom(std::uint8_t* buffer, int length, std::uint16_t address) {
  if (!buffer || length < 0 || std::size_t(address) + std::size_t(length) > kEepromSize) return 0;
  return DataIn(kCmdEepromRead, buffer, static_cast<std::uint32_t>(length), address, kTransferMs) ? 1 : 0;
}

int CWirebus::WriteEeprom(const std::uint8_t* buffer, int length, std::uint16_t address) {
  if (!buffer || length < 0 || std::size_t(address) + std::size_t(length) > kEepromSize) return 0;
  return DataOut(kCmdEepromWrite, buffer, static_cast<std::uint32_t>(length), address, kTransferMs) ? 1 : 0;
}

int CWirebus::ReadFlashID(std::uint8_t* buffer, int* length) {
  if (!buffer || !length) return 0;
  if (!Command(kCmdFlashId, nullptr, 0, buffer, 4, kCommandMs)) return 0;
  *length = 4;
  return 1;
}

int CWirebus::ReadFlashData(std::uint8_t* buffer, int length, std::uint32_t address) {
  if (!buffer || length < 0 || std::size_t(length) > kMaxFlashCall) return 0;
  return DataIn(kCmdFlashRead, buffer, static_cast<std::uint32_t>(length), address, kTransferMs) ? 1 : 0;
}

int CWirebus::EraseFlash(std::uint32_t address) {
  std::uint8_t params[4];
  PutLe32(params, address);
  return Command(kCmdFlashErase, params, 4, nullptr, 0, kEraseMs) ? 1 : 0;
}

int CWirebus::WriteFlash(const std::uint8_t* buffer, int length, std::uint32_t address) {
  if (!buffer || length < 0 || std::size_t(length) > kMaxFlashCall) return 0;
  return DataOut(kCmdFlashWrite, buffer, static_cast<std::uint32_t>(length), address, kTransferMs) ? 1 : 0;
}

int CWirebus::InitCf(_ATADEVICE* device, int mode) {
  if (!device) return 0;
  std::uint8_t param = mode == 1 ? 1 : 0;
  return Command(kCmdCfInit, &param, 1, device->bytes, static_cast<int>(kAtaDeviceSize), kCommandMs) ? 1 : 0;
}

int CWirebus::ReadCf(std::uint8_t* buffer, int length, std::uint32_t firstSector) {
  if (!buffer || length < 0 || std::size_t(length) > kMaxCfCall) return 0;
  return DataIn(kCmdCfRead, buffer, static_cast<std::uint32_t>(length), firstSector, kTransferMs) ? 1 : 0;
}

int CWirebus::WriteCf(const std::uint8_t* buffer, int length, std::uint32_t firstSector) {
  if (!buffer || length < 0 || std::size_t(length) > kMaxCfCall) return 0;
  return DataOut(kCmdCfWrite, buffer, static_cast<std::uint32_t>(length), firstSector, kTransferMs) ? 1 : 0;
}

int CWirebus::CtrlLed(const std::uint8_t* command, int length) {
  if (!command || length != 2) return 0;
  return Command(kCmdControl, command, 2, nullptr, 0, kCommandMs) ? 1 : 0;
}

}  // namespace fb::wirebus
