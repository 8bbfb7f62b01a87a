#pragma once
// The LPC900 algorithm's own frames over the device link: global and sector CRCs, the
// configuration bytes with the device ID, the EEPROM read, and the erases. Each call builds its
// frame afresh from the link's current chip record and keeps nothing between calls.

#include <cstdint>
#include <span>
#include <string>

#include "base/error_codes.h"
#include "fusebay/link/basic_info.h"
#include "fusebay/operations/program_module.h"

namespace fb {

class CBasicComm;
class IProgress;

inline constexpr int kLpc900FrameTimeoutMs = 1500;
inline constexpr int kLpc900DefaultEraseTimeoutMs = 60000;
// Reply buffers that hold a whole frame reply: header, payload, check byte.
inline constexpr std::size_t kLpc900CrcReply = 9;
inline constexpr std::size_t kLpc900ConfigReply = 24;
inline constexpr std::size_t kLpc954ConfigReply = 37;

// The reply buffer's first four bytes get the CRC, most significant byte first. A reply that
// failed, or claims more bytes than the buffer holds, is not rearranged beyond the buffer.
ErrorCode Lpc900ReadGlobalCRC(CBasicComm& comm, std::span<std::uint8_t> reply);
ErrorCode Lpc900ReadSectorCRC(CBasicComm& comm, int sector, std::span<std::uint8_t> reply);
// The 19-byte form, or the 32-byte one for LPC954 chips; the payload moves to the buffer start.
ErrorCode Lpc900ReadConfig(CBasicComm& comm, std::span<std::uint8_t> reply);
// The whole data zone (zone 2) into destination, which must hold zone 2's Size bytes.
ErrorCode Lpc900ReadEEPROM(CBasicComm& comm, std::span<std::uint8_t> destination, IProgress* bar);
ErrorCode Lpc900EraseAll(CBasicComm& comm);
ErrorCode Lpc900EraseSector(CBasicComm& comm, int sector);
ErrorCode Lpc900ErasePage(CBasicComm& comm, int sector, int page);
// Every sector below the ISP code, the pages of the next sector below it, then the closing frame.
ErrorCode Lpc900EraseAllButIsp(CBasicComm& comm);
// "XX XX XX " from the 19-byte configuration frame, matched against the chip record's first ID
// with its nibble wild cards: 0 or 0x9100B; idText is unchanged when the exchange failed.
ErrorCode Lpc900ReadID(CBasicComm& comm, std::string& idText);

// The hooks of the operation engine and the program dialog, bound to these frames on comm.
Lpc900Frames BindLpc900Frames(CBasicComm& comm);

}  // namespace fb
