#pragma once
// The packet layout of POF files: a 12-byte file header, then packets of a 16-bit tag, a 32-bit
// length and that many bytes. A reader that takes the file in pieces of any size and tells a
// handler what each packet holds, and the encoders a writer needs. What the packets mean to a
// program (where data goes, which tags matter) is the handler's business.

#include <array>
#include <cstddef>
#include <cstdint>

namespace fb::pof {

inline constexpr std::size_t kFileHeaderBytes = 12;
inline constexpr std::size_t kPacketHeaderBytes = 6;
inline constexpr std::size_t kDataHeaderBytes = 12;      // tags 7, 17 and 24
inline constexpr std::size_t kShortDataHeaderBytes = 8;  // tag 6

enum Tag : std::uint16_t {
  kCreator = 1,
  kDeviceName = 2,
  kSecurity = 5,
  kShortData = 6,    // four u16: start, three unused
  kWordData = 7,     // six u16: start = w0 + w1 * w2, flags = w5
  kTerminator = 8,   // u16 check value; a new file header may follow
  kLogicData = 17,   // u32 start, u16, u32 bits, u16 flags
  kUserFlashData = 24,  // laid out like kLogicData
};

// Storage flags: bit 0 set means every data byte is one byte of the image.
inline constexpr std::uint16_t kBytePerByte = 0x0001;

// A data packet's sub-header.
struct DataHeader {
  std::uint16_t tag = 0;
  std::uint64_t start = 0;    // may lie past 32 bits in a damaged file
  std::uint32_t bits = 0;     // tags 17 and 24
  std::uint16_t flags = 0;
  bool hasFlags = false;      // tag 6 carries none
  std::uint32_t dataBytes = 0;
};

// Each call returns false to stop the reading.
class IPacketHandler {
 public:
  virtual ~IPacketHandler() = default;
  virtual bool FileHeader(std::uint16_t byteOrder, std::uint32_t packets) = 0;
  // Bytes of a creator or device-name packet, at offset into its data, as they arrive.
  virtual bool Text(std::uint16_t tag, std::uint32_t offset, const std::uint8_t* bytes, std::size_t n) = 0;
  virtual bool Security(std::uint16_t word) = 0;
  virtual bool DataBegin(const DataHeader& header) = 0;
  // Bytes of the data packet last begun, at offset into its data.
  virtual bool Data(std::uint32_t offset, const std::uint8_t* bytes, std::size_t n) = 0;
  virtual bool Terminator(std::uint16_t check) = 0;
  // A packet the reader does not decode; its data is passed over.
  virtual bool OtherPacket(std::uint16_t tag, std::uint32_t length) = 0;
  // A packet too short for its fixed fields; its data is passed over.
  virtual bool ShortPacket(std::uint16_t tag, std::uint32_t length) = 0;
};

class CPacketReader {
 public:
  explicit CPacketReader(IPacketHandler& handler) : handler_(handler) {}

  // Ready for the start of a file.
  void Reset();
  // False once the handler stopped; later calls read nothing.
  bool Feed(const std::uint8_t* bytes, std::size_t n);
  // The bytes so far end where a file may end: after a whole packet or after a terminator.
  bool AtEnd() const;

 private:
  enum class State : std::uint8_t { kFileHeader, kPacketHeader, kFixed, kText, kData, kSkip, kStopped };

  std::uint16_t U16(const std::uint8_t* p) const;
  std::uint32_t U32(const std::uint8_t* p) const;
  bool PacketHeaderDone();
  bool FixedDone();
  // The rest of the packet after its fixed fields.
  void Remainder(State state, std::uint32_t bytes);

  IPacketHandler& handler_;
  State state_ = State::kFileHeader;
  bool bigEndian_ = false;
  bool afterTerminator_ = false;
  std::array<std::uint8_t, kFileHeaderBytes> fixed_{};
  std::size_t have_ = 0;   // bytes collected in fixed_
  std::size_t need_ = 0;   // bytes kFixed collects
  std::uint16_t tag_ = 0;
  std::uint32_t length_ = 0;
  std::uint32_t left_ = 0;  // bytes of the packet still to come
  std::uint32_t done_ = 0;  // bytes of the packet's data handed on
};

// Little-endian encodings, as the writers write them.
std::array<std::uint8_t, kFileHeaderBytes> EncodeFileHeader(std::uint32_t packets);
std::array<std::uint8_t, kPacketHeaderBytes> EncodePacketHeader(std::uint16_t tag, std::uint32_t length);
std::array<std::uint8_t, kDataHeaderBytes> EncodeDataHeader(std::uint32_t start, std::uint32_t bits,
                                                            std::uint16_t flags);
std::array<std::uint8_t, 2> EncodeU16(std::uint16_t value);

}  // namespace fb::pof
