#pragma once
// The chip engine's bulk transfers (new-protocol chips): after the set-up command's first status,
// the data streams as the host moves it, and the programmer reports the end on the status pipe.
//
//   read       zone read opcode (or an extra read), data in on pipe 1: the chip's bytes from the
//              device address; status 0xA0 once the last byte has been read.
//   program    zone program opcode, data out on pipe 3: programmed as it arrives; after the last
//              byte the completion report (byte 1 0x78) with 0xA0, or the chip's failure status.
//              NAND chips take data and spare transfers in turn: a data transfer programs the
//              pages, the transfer after it their spare bytes (zone 1, from page / page size x
//              spare size of the first page on).
//   verify     zone read opcode with data out: the host sends the zone's expected bytes, the
//              programmer compares them with the chip. At the first difference it reports 0xA0
//              at once (an ordinary status, byte 1 0x68) and drops the rest of the data; when
//              every byte matched, the completion report (byte 1 0x78) with 0xA0.
//
// Host abort (vendor request 0xE000): the transfer stops, data still queued is dropped and the
// unit confirms with one 0xA0. Programmer abort (Faults::bulkAbort): 0xA2, then the closing
// status with the fault's final status, and no more data.

#include <memory>

#include "sim/chip/chip_core.h"
#include "sim/core/bulk_phase.h"

namespace fb::sim {

// Streams length bytes of the zone from the device address to the host.
std::shared_ptr<IBulkPhase> MakeBulkRead(const Descriptor& d, int zone, std::uint32_t address,
                                         std::uint64_t length);
// Streams a fixed answer (an extra read's canned reply), padded with zeros, to the host.
std::shared_ptr<IBulkPhase> MakeCannedRead(std::vector<std::uint8_t> data, std::uint64_t length);
// Programs length bytes (NAND: data and spare together) from the device address.
std::shared_ptr<IBulkPhase> MakeBulkProgram(const Descriptor& d, int zone, std::uint32_t address,
                                            std::uint64_t length);
// Compares length bytes with the zone from the device address.
std::shared_ptr<IBulkPhase> MakeDeviceVerify(const Descriptor& d, int zone, std::uint32_t address,
                                             std::uint64_t length);

}  // namespace fb::sim
