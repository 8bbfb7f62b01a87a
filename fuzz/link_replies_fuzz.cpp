// The device link reading whatever a programmer might send: status packets, frame replies,
// the version block and the drain after a resync, all taken from the input in turn.

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "fusebay/common/testing/fakes.h"
#include "fusebay/link/basic_comm.h"

namespace {

class ScriptedLink : public fb::linkvane::ILinkvane {
 public:
  ScriptedLink(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  void Init(int) override {}
  int DeviceCount() override { return 1; }
  int OpenDevice(int) override { return 1; }
  void CloseDevice(int) override {}
  void Destroy() override {}
  void ReConnect() override {}
  int ReadDataFromUsb(int, int, std::uint8_t* buffer, int length, int) override {
    if (length == 0) return 0;
    if (pos_ >= size_) return fb::linkvane::kTimeout;
    std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(length), size_ - pos_);
    std::memcpy(buffer, data_ + pos_, n);
    pos_ += n;
    return n == static_cast<std::size_t>(length) ? length : fb::linkvane::kFailed;
  }
  int WriteDataToUsb(int, int, const std::uint8_t*, int length, int, int, int, int) override {
    return pos_ < size_ ? length : fb::linkvane::kNoDevice;
  }
  int Vendor_Request(int, int, int, int, int, int length, std::uint8_t*, int) override {
    return length;
  }
  std::string DeviceKey(int) override { return "fuzz"; }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t pos_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fb::testing::FakeApp app;
  ScriptedLink link(data, size);
  fb::CBasicComm comm(app.ctx, link);
  comm.OpenProgrammer();
  std::uint8_t frame[5] = {0x12, 0x05, 0x01, 0x00, 0x16};
  std::uint8_t reply[32];
  comm.TransferFrame(0, frame, reply, 5, 1000);
  std::array<std::uint8_t, fb::link::kVersionBlockSize> block{};
  comm.ReadVersionBlock(block);
  fb::tgStatusPacket status{};
  comm.Query(10, status);
  comm.Resync();
  return 0;
}
