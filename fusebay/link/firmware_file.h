#pragma once
// The firmware update file B3K_UPDATE and the other firmware files of the installation tree, read
// without the programmer: their layout, the versions they carry, and the stamped parts.
//
// B3K_UPDATE: a 192-byte header (online major and minor digits at 81 and 83, offline at 145 and
// 147), the online part (64 KiB at 0xC0), the offline part (64 KiB at 0x100C0), and two 4 KiB
// blocks at 0x200C0 and 0x300C0. Each part starts with a 128-byte part header whose bytes 118..121
// take the checksum and 126..127 the checksummed length, high byte first.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace fb {

namespace firmware {

inline constexpr std::string_view kUpdateFileName = "B3K_UPDATE";
// What the programmer's version block, and each part's header, names a part of this programmer's
// firmware by; its version follows at once ("Briskcut 3300U CV1.2").
inline constexpr std::string_view kOnlineTitle = "Briskcut 3300U CV";
inline constexpr std::string_view kOfflineTitle = "Briskcut 3300U SV";
inline constexpr std::size_t kHeaderSize = 192;
inline constexpr std::size_t kOnlineMajorAt = 81, kOnlineMinorAt = 83;
inline constexpr std::size_t kOfflineMajorAt = 145, kOfflineMinorAt = 147;
inline constexpr std::size_t kPartSize = 0x10000;
inline constexpr std::size_t kOnlinePartAt = 0xC0;
inline constexpr std::size_t kOfflinePartAt = 0x100C0;
inline constexpr std::size_t kBlockSize = 4096;
inline constexpr std::size_t kBlock35000At = 0x200C0;  // goes to flash 0x35000
inline constexpr std::size_t kBlock34000At = 0x300C0;  // goes to flash 0x34000
inline constexpr std::size_t kUpdateFileSize = kBlock34000At + kBlockSize;
inline constexpr std::size_t kPartHeaderSize = 128;
inline constexpr std::size_t kStampAt = 118;
inline constexpr std::size_t kStampLengthAt = 126;
// What of a part fits its place in the programmer's flash.
inline constexpr std::size_t kPartFlashLength = 0x8000;
// The most a flash slot of the pin-test streams and FPGA_CRC.bit holds.
inline constexpr std::size_t kSlotLength = 8192;

// A file below the program folder (a Windows-style relative name), read whole. False when it is
// missing, unreadable or larger than maxSize.
bool ReadProgramFile(std::string_view relative, std::vector<std::uint8_t>& bytes,
                     std::size_t maxSize);
// B3K_UPDATE of the program folder; false when it is missing or shorter than its layout.
bool ReadUpdateFile(std::vector<std::uint8_t>& bytes);
// The version digits of the update file's header. A character that is not a digit reads as 0.
bool FileVersion(std::span<const std::uint8_t> file, bool online, int& major, int& minor);
// text followed at once by the major digit, one separator and the minor digit, anywhere in block.
bool VersionInBlock(std::span<const std::uint8_t> block, std::string_view text, int& major,
                    int& minor);
// The part of the file (online or offline) is this programmer's, of the version the file's header
// gives: its part header names the part's title with that version. A part made for another
// programmer model is not.
bool PartForThisProgrammer(std::span<const std::uint8_t> file, bool online);
// The part at partAt copied into buffer (64 KiB) and stamped. False when the part holds nothing
// after its header or more than fits its flash place, or the file is too short.
bool PreparePart(std::span<const std::uint8_t> file, std::size_t partAt, std::span<std::uint8_t> buffer);

}  // namespace firmware

// The highest index <= limit whose byte is not 0xFF; -1 when there is none.
int LastUsedByte(std::span<const std::uint8_t> data, int limit);

}  // namespace fb
