#pragma once
// POF programmer object files: creator and device-name texts, a security word and data packets,
// with a separate area for a device's user flash. The packet layout is read and written by the
// POF codec; this class decides where the data goes.

#include <cstdint>
#include <string>

#include "libs/hexloader/file_op.h"
#include "libs/pof_codec/pof_packets.h"

class HEXLOADER_API CPof : public CFileOP, private fb::pof::IPacketHandler {
 public:
  CPof();

  short GetSecurity() override { return security_; }
  void SetSecurity(short security) override { security_ = security; }
  // The creator, LF CR, and the name, when they fit in size with their end; else out is left alone.
  void GetComment(char* out, int size) override;
  int GetLength() override { return static_cast<int>(length_); }
  void SetFuses(unsigned long fuses) override { length_ = fuses; }
  void SetName(const std::string& name) override { name_ = name; }
  void SetCreater(const std::string& creator) override { creator_ = creator; }

  // The area that receives the user-flash packets; none skips them.
  void SetUFMData(IDataArea* area) { userFlash_ = area; }
  // Kept for callers that hand them over; nothing reads or writes them.
  void SetCFG_FLASH_Option_Register(IDataArea* area) { optionRegister_ = area; }
  void SetCFG_FLASH_Data(IDataArea* area) { configFlash_ = area; }
  void SetJTAG_UsercodeData(IDataArea*) {}

 protected:
  int Load_aux(IDataArea& area, const unsigned char* piece, unsigned long length, unsigned long reserved) override;
  int Save_aux(IDataArea& area, fb::IByteSink& file, unsigned long reserved) override;
  void init() override;
  int finish() override;

 private:
  // What the packets hold.
  bool FileHeader(std::uint16_t byteOrder, std::uint32_t packets) override;
  bool Text(std::uint16_t tag, std::uint32_t offset, const std::uint8_t* bytes, std::size_t n) override;
  bool Security(std::uint16_t word) override;
  bool DataBegin(const fb::pof::DataHeader& header) override;
  bool Data(std::uint32_t offset, const std::uint8_t* bytes, std::size_t n) override;
  bool Terminator(std::uint16_t check) override;
  bool OtherPacket(std::uint16_t tag, std::uint32_t length) override;
  bool ShortPacket(std::uint16_t tag, std::uint32_t length) override;
  // Where a data packet's bytes go, once told what cannot be stored; false stops the load.
  bool Place(IDataArea& area, const fb::pof::DataHeader& header, std::uint16_t flags);
  bool Tell(int code, unsigned long a, unsigned long b);

  std::string creator_;
  std::string name_;
  short security_ = 0;
  unsigned long length_ = 0;  // fuses to write; after a load, the data bytes of the last data packet
  std::uint16_t flags_ = 0;   // storage flags of the current data packet
  IDataArea* userFlash_ = nullptr;
  IDataArea* optionRegister_ = nullptr;
  IDataArea* configFlash_ = nullptr;

  // Parsing state.
  IDataArea* area_ = nullptr;    // the area being loaded
  IDataArea* target_ = nullptr;  // where the data of the current packet goes; none drops it
  std::uint64_t start_ = 0;
  std::uint64_t storable_ = 0;   // data bytes of the packet that lie below 2^32
  bool textEnded_ = false;       // the current text packet's zero byte has come
  SpanCache cache_;
  fb::pof::CPacketReader reader_;
};
