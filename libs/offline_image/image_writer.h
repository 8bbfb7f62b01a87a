#pragma once
// Writing offline-project images: a growing byte buffer with the record helpers and the closing
// information block, and a plain layout of a decoded image (records in Fusebay's order, sections
// one after the other).

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "libs/offline_image/image_format.h"

namespace fb::offline {

class ImageBuffer {
 public:
  ImageBuffer() = default;
  ImageBuffer(ImageBuffer&&) noexcept = default;
  ImageBuffer& operator=(ImageBuffer&&) noexcept = default;

  // Room for at least total bytes without moving the contents again.
  void Reserve(std::size_t total);
  // n new bytes at the end, not initialised; the pointer is valid until the next growth.
  std::uint8_t* Grow(std::size_t n);
  void Append(std::span<const std::uint8_t> bytes);
  void Append(const std::uint8_t* bytes, std::size_t n) { Append(std::span(bytes, n)); }
  void AppendByte(std::uint8_t b) { *Grow(1) = b; }
  void AppendZeros(std::size_t n);
  // Writes value big-endian at pos .. pos + 3; position 0 stands for a field that is absent.
  void PatchBe32(std::size_t pos, std::uint32_t value);

  std::size_t size() const { return size_; }
  std::uint8_t* data() { return bytes_.get(); }
  const std::uint8_t* data() const { return bytes_.get(); }
  std::span<const std::uint8_t> bytes() const { return {bytes_.get(), size_}; }

 private:
  std::unique_ptr<std::uint8_t[]> bytes_;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
};

// type, 16-bit length, value. The value must be shorter than 0xFFFF bytes.
void AppendRecord(ImageBuffer& image, std::uint8_t type, std::span<const std::uint8_t> value);
// A text and its terminating 0.
void AppendTextRecord(ImageBuffer& image, std::uint8_t type, std::string_view text);
// A section record with a zero offset; returns the offset field's position for PatchBe32.
std::size_t AppendSectionRecord(ImageBuffer& image, std::uint8_t type, std::uint16_t length);
// Appends the information block for the bytes so far: length with the block, their checksum,
// then time, maker and memo of info.
void AppendInfoBlock(ImageBuffer& image, ProjectInfo info);

// A decoded image laid out again: records in Fusebay's order, then each section once, in record
// order. The information block gets the new length and checksum.
ImageBuffer EncodeImage(const OfflineImage& image);

}  // namespace fb::offline
