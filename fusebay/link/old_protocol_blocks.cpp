// Old-protocol block loops: one frame per block, one retry per block, cancel before every block,
// progress and the message pump once per block. A cancel is the run's: the loops test it and
// never clear it, so one asked at an earlier step's pump still stops the next transfer.

#include <algorithm>

#include "fusebay/link/old_protocol.h"
#include "fusebay/link/zone_bytes.h"
#include "fusebay/link/zone_exceptions.h"
#include "fusebay/link/catalog_reader.h"
#include "fusebay/link/frame_builder.h"

namespace fb {

struct COldProtocol::BlockWork {
  std::uint32_t address = 0;  // device address of the first byte
  std::uint32_t length = 0;
  int block = 0;
  IProgress* bar = nullptr;
  bool progressByOne = false;       // one step per block instead of its bytes
  bool pumpAfterRemainder = false;  // the closing partial block also lets messages run
  // One block: device address, offset from the start, bytes.
  std::function<ErrorCode(std::uint32_t, std::uint32_t, int)> send;
  // What the loop does with a block that was sent; a non-zero result ends the loop.
  std::function<ErrorCode(std::uint32_t, std::uint32_t, int)> work;
};

ErrorCode COldProtocol::SendInStep(const BlockWork& w, std::uint32_t address, std::uint32_t offset, int n) {
  const ErrorCode r = w.send(address, offset, n);
  // A block whose status was lost may have left its reply in the programmer, where the retry or
  // the next exchange would take it for its own: get back in step first. The block has failed
  // either way; a resync that fails too changes nothing in that.
  if (r == ec::Communication) static_cast<void>(transport_.Resync());
  return r;
}

ErrorCode COldProtocol::RunBlockLoop(const BlockWork& w) {
  // Also keeps a bad block size from dividing by zero.
  if (w.block <= 0 || w.block > link::kMaxBlockData) return ec::BadRequest;
  const std::uint32_t block = static_cast<std::uint32_t>(w.block);
  const std::uint32_t full = w.length / block;
  const int rest = static_cast<int>(w.length % block);
  const bool retry = !state_.Chip().NoRetry;
  auto send = [&](std::uint32_t address, std::uint32_t offset, int n) {
    ErrorCode r = SendInStep(w, address, offset, n);
    if (r && retry) r = SendInStep(w, address, offset, n);
    return r;
  };
  std::uint32_t address = w.address, offset = 0;
  for (std::uint32_t i = 0; i < full; ++i) {
    if (state_.CancelRequested()) return ec::UserCancel;
    if (ErrorCode r = send(address, offset, w.block)) return r;
    if (w.bar) w.bar->AddProgress(w.progressByOne ? 1 : w.block);
    app_.Pump();
    if (w.work) {
      if (ErrorCode r = w.work(address, offset, w.block)) return r;
    }
    address += block;
    offset += block;
  }
  if (rest > 0) {
    if (state_.CancelRequested()) return ec::UserCancel;
    if (ErrorCode r = send(address, offset, rest)) return r;
    if (w.bar) w.bar->AddProgress(w.progressByOne ? 1 : rest);
    if (w.work) {
      if (ErrorCode r = w.work(address, offset, rest)) return r;
    }
    if (w.pumpAfterRemainder) app_.Pump();
  }
  return ec::Ok;
}

ErrorCode COldProtocol::WriteRange(int zone, unsigned start, unsigned length,
                                 const std::uint8_t* source, IProgress* bar, unsigned base) {
  if (length == 0 || zone < 0 || zone >= kZoneCount || !source) return ec::BadRequest;
  BlockWork w;
  w.address = start + base;
  w.length = length;
  w.block = state_.WriteBlockSize();
  w.bar = bar;
  w.send = [&](std::uint32_t address, std::uint32_t offset, int n) {
    return WriteBlock(static_cast<int>(address), n, static_cast<std::uint8_t>(zone), source + offset);
  };
  // The loop lets window messages run after each block: a stop asked before the first one (during
  // the step's power-on) is taken here, before the chip is written.
  app_.Pump();
  return RunBlockLoop(w);
}

ErrorCode COldProtocol::ReadRange(int zone, unsigned start, int length, std::uint8_t* destination,
                                IProgress* bar, int base) {
  if (length <= 0 || zone < 0 || zone >= kZoneCount || !destination) return ec::BadRequest;
  std::vector<std::uint8_t> scratch;
  const bool lpc900 = state_.Chip().Rules.family == ChipFamily::Lpc900;
  BlockWork w = ReadWork(zone, start + static_cast<std::uint32_t>(base), static_cast<std::uint32_t>(length),
                         lpc900 ? state_.WriteBlockSize() : state_.ReadBlockSize(), bar, scratch);
  w.work = [&](std::uint32_t address, std::uint32_t offset, int n) {
    // An untouched zone leaves the destination as it was.
    if (rules_.ApplyUnusedZones(static_cast<char>(zone), static_cast<int>(address), n, scratch.data()) != 1)
      std::copy_n(scratch.begin(), n, destination + offset);
    return ec::Ok;
  };
  return RunBlockLoop(w);
}

COldProtocol::BlockWork COldProtocol::ReadWork(int zone, std::uint32_t address, std::uint32_t length,
                                           int block, IProgress* bar,
                                           std::vector<std::uint8_t>& scratch) {
  BlockWork w;
  w.address = address;
  w.length = length;
  w.block = block;
  w.bar = bar;
  scratch.resize(static_cast<std::size_t>(std::max(block, 1)));
  w.send = [this, zone, &scratch](std::uint32_t at, std::uint32_t, int n) {
    return ReadBlock(static_cast<int>(at), n, static_cast<std::uint8_t>(zone), scratch);
  };
  return w;
}

ErrorCode COldProtocol::BlankCheckRange(int zone, int start, int length, tgBlankResult* list,
                                      IProgress* bar, bool stopAtFirst, int base) {
  if (length <= 0 || zone < 0 || zone >= kZoneCount || !list) return ec::BadRequest;
  const CBasicInfo& chip = state_.Chip();
  std::vector<std::uint8_t> scratch;
  BlockWork w = ReadWork(zone, static_cast<std::uint32_t>(start) + static_cast<std::uint32_t>(base),
                         static_cast<std::uint32_t>(length), state_.ReadBlockSize(), bar, scratch);
  w.pumpAfterRemainder = true;
  const std::optional<std::uint64_t> security = SecurityByteAddress(chip);
  w.work = [&](std::uint32_t address, std::uint32_t, int n) {
    // The chip's security byte in its locked-off state counts as blank, wherever the block ends.
    if (security && *security >= address && *security - address < static_cast<std::uint64_t>(n)) {
      std::uint8_t& b = scratch[static_cast<std::size_t>(*security - address)];
      b = SecurityByteAsBlank(chip, zone, b);
    }
    if (rules_.ApplyUnusedZones(static_cast<char>(zone), static_cast<int>(address), n, scratch.data()) != 1)
      rules_.CollectBlankDifferences(scratch.data(), n, list, static_cast<int>(address), 0);
    return stopAtFirst && list->Count > 0 ? ec::Blank : ec::Ok;
  };
  if (ErrorCode r = RunBlockLoop(w)) return r;
  return list->Count >= 1 ? ec::Blank : ec::Ok;
}

ErrorCode COldProtocol::VerifyRange(int zone, int start, int length, const std::uint8_t* expected,
                                  tgVerifyResult* list, IProgress* bar, bool stopAtFirst,
                                  int base) {
  if (length <= 0 || zone < 0 || zone >= kZoneCount || !list || !expected) return ec::BadRequest;
  rules_.SetNoVerifyActive(false);
  const std::string option = state_.ZoneRange(static_cast<std::size_t>(zone)).Option;
  if (!OptionReadsBack(option)) return ec::Ok;
  if (!option.empty()) rules_.ParseNoVerifyList(option);
  std::vector<std::uint8_t> scratch;
  BlockWork w = ReadWork(zone, static_cast<std::uint32_t>(start) + static_cast<std::uint32_t>(base),
                         static_cast<std::uint32_t>(length), state_.ReadBlockSize(), bar, scratch);
  w.pumpAfterRemainder = true;
  const bool secret = rules_.SecurityByteKey();
  const std::uint32_t securityByte = static_cast<std::uint32_t>(state_.Chip().Zone[3].Begin);
  w.work = [&](std::uint32_t address, std::uint32_t offset, int n) {
    if (secret && securityByte - address < static_cast<std::uint32_t>(n))
      scratch[securityByte - address] = expected[offset + (securityByte - address)];
    if (rules_.ApplyUnusedZones(static_cast<char>(zone), static_cast<int>(address), n, scratch.data()) != 1)
      rules_.CollectVerifyDifferences(scratch.data(), expected + offset, n, list, static_cast<int>(address),
                               static_cast<int>(offset));
    return stopAtFirst && list->Count > 0 ? ec::Verify : ec::Ok;
  };
  if (ErrorCode r = RunBlockLoop(w)) return r;
  return list->Count >= 1 ? ec::Verify : ec::Ok;
}

ErrorCode COldProtocol::ReadBlocks(int address, unsigned length, std::span<std::uint8_t> destination,
                                 std::uint8_t selector, IProgress* bar, int offset) {
  if (length == 0) return ec::BadRequest;
  BlockWork w;
  w.address = static_cast<std::uint32_t>(address) + static_cast<std::uint32_t>(offset);
  w.length = length;
  w.block = state_.ReadBlockSize();
  w.bar = bar;
  w.progressByOne = true;
  w.send = [&](std::uint32_t at, std::uint32_t, int n) {
    return ReadBlock(static_cast<int>(at), n, selector, destination);
  };
  return RunBlockLoop(w);
}

}  // namespace fb
