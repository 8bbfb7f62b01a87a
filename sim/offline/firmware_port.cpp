/*
 * Turns chip work into packets and bulk bytes on the simulated unit's pipes. Open obtains the
 * token that the transfers pass to the unit, so it has to succeed before any command. Command is
 * one Send followed by one Status; CommandWithData and Frame also push bulk data and then read a
 * status, and Frame finally pulls a reply.
 */
#include "sim/offline/firmware_port.h"

#include "protocol/firmware_frames.h"

namespace fb::sim {

namespace {
// The unit answers at once; a read that finds nothing has nothing coming.
constexpr int kPoll = 0;
}  // namespace

// Callers append the result to a frame, as PowerOff does. Bytes 0x03 and 0x05 give 0x06; no bytes
// give 0.
std::uint8_t FrameCheck(std::span<const std::uint8_t> bytes) {
  std::uint8_t x = 0;
  for (std::uint8_t b : bytes) x ^= b;
  return x;
}

bool FirmwarePort::Open() {
  token_ = unit_.Open();
  return token_.has_value();
}

bool FirmwarePort::Send(Packet& packet) {
  if (!token_) return false;
  // The first packet carries 1, and 255 is followed by 0.
  packet[0] = ++sequence_;
  return unit_.Write(*token_, kCommandPipe, packet.data(), kPacketSize, kPoll) == kPacketSize;
}

bool FirmwarePort::Status(Packet& status) {
  if (!token_) return false;
  status.fill(0);
  return unit_.Read(*token_, kStatusPipe, status.data(), kPacketSize, kPoll) == kPacketSize;
}

bool FirmwarePort::Command(Packet packet, Packet& status) { return Send(packet) && Status(status); }

bool FirmwarePort::CommandWithData(Packet packet, std::span<const std::uint8_t> data, Packet& status) {
  // Data goes out only after the first status reports done. The closing status is fetched but not
  // judged: the caller checks its byte 2, as SetUp does.
  return Command(packet, status) && status[2] == kStatusDone && Push(data) && Status(status);
}

int FirmwarePort::TrippedSupplies() {
  Packet status{};
  if (!Command(frames::SubCommand(frames::kCmdQuery, frames::kQueryOvercurrent), status) || status[2] != kStatusDone)
    return 0;
  return status[9] & 3;
}

bool FirmwarePort::ChipSeated() const { return unit_.State().socket.inserted && !unit_.CurrentFaults().noChip; }

bool FirmwarePort::Pull(std::span<std::uint8_t> out) {
  std::size_t got = 0;
  while (token_ && got < out.size()) {
    const int n = unit_.Read(*token_, kBulkInPipe, out.data() + got, static_cast<int>(out.size() - got), kPoll);
    // A short read is continued at the new offset; one that brings nothing ends the pull, leaving
    // out partly filled.
    if (n <= 0) return false;
    got += static_cast<std::size_t>(n);
  }
  return got == out.size();
}

bool FirmwarePort::Push(std::span<const std::uint8_t> bytes) {
  if (!token_) return false;
  if (bytes.empty()) return true;
  const int n = static_cast<int>(bytes.size());
  return unit_.Write(*token_, kBulkOutPipe, bytes.data(), n, kPoll) == n;
}

bool FirmwarePort::Frame(std::span<const std::uint8_t> frame, std::vector<std::uint8_t>& reply) {
  reply.clear();
  if (frame.size() < 5 || frame.size() > 0xFFFF) return false;
  Packet carrier{};
  carrier[1] = kCommandMark;
  carrier[2] = frame[1];
  carrier[4] = kFrameCarrier;
  carrier[6] = 8;
  // The length goes low byte first: 300 bytes (0x012C) become 0x2C, 0x01. The 0xFFFF limit above
  // keeps it within two bytes.
  carrier[8] = static_cast<std::uint8_t>(frame.size());
  carrier[9] = static_cast<std::uint8_t>(frame.size() >> 8);
  Packet status{};
  if (!Send(carrier) || !Push(frame) || !Status(status) || status[2] != kStatusDone) return false;
  reply.resize(static_cast<std::size_t>(status[8] | status[9] << 8));
  return !reply.empty() && Pull(reply);
}

}  // namespace fb::sim
