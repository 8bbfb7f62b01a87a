/*
 * Builds offline-project images in a growing byte buffer. EncodeImage writes the record list first
 * with offsets left at zero, remembers the position of each offset field next to the bytes it will
 * point at, and after the end mark appends those bytes in turn, patching each field with the
 * position reached. The information block comes last, because its length and checksum depend on
 * everything before it. Positions are kept instead of pointers, since growth may move the buffer.
 */
#include "libs/offline_image/image_writer.h"

#include <algorithm>
#include <cstring>

#include "libs/offline_image/image_checksum.h"

namespace fb::offline {

void ImageBuffer::Reserve(std::size_t total) {
  if (total <= capacity_) return;
  auto bigger = std::make_unique_for_overwrite<std::uint8_t[]>(total);
  if (size_) std::memcpy(bigger.get(), bytes_.get(), size_);
  bytes_ = std::move(bigger);
  capacity_ = total;
}

std::uint8_t* ImageBuffer::Grow(std::size_t n) {
  // Growing by half the capacity plus 64 KiB keeps repeated small appends cheap: a first 3-byte
  // request allocates 65536 bytes, and the next growth goes to at least 163840.
  if (capacity_ - size_ < n) Reserve(std::max(size_ + n, capacity_ + capacity_ / 2 + 0x10000));
  std::uint8_t* at = bytes_.get() + size_;
  size_ += n;
  return at;
}

// bytes must not lie in this buffer, because Grow may free the old storage before the copy.
void ImageBuffer::Append(std::span<const std::uint8_t> bytes) {
  if (bytes.empty()) return;
  std::memcpy(Grow(bytes.size()), bytes.data(), bytes.size());
}

void ImageBuffer::AppendZeros(std::size_t n) {
  if (n) std::memset(Grow(n), 0, n);
}

void ImageBuffer::PatchBe32(std::size_t pos, std::uint32_t value) {
  if (pos == 0 || pos + 4 > size_) return;
  PutBe32(bytes_.get() + pos, value);
}

void AppendRecord(ImageBuffer& image, std::uint8_t type, std::span<const std::uint8_t> value) {
  std::uint8_t* head = image.Grow(kRecordHead);
  head[0] = type;
  // The head is filled before Append, which may move the buffer and leave head dangling.
  PutBe16(head + 1, static_cast<std::uint32_t>(value.size()));
  image.Append(value);
}

void AppendTextRecord(ImageBuffer& image, std::uint8_t type, std::string_view text) {
  std::uint8_t* head = image.Grow(kRecordHead);
  head[0] = type;
  PutBe16(head + 1, static_cast<std::uint32_t>(text.size() + 1));
  image.Append(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
  image.AppendByte(0);
}

std::size_t AppendSectionRecord(ImageBuffer& image, std::uint8_t type, std::uint16_t length) {
  std::uint8_t* r = image.Grow(kRecordHead + kSectionRecordValue);
  r[0] = type;
  PutBe16(r + 1, kSectionRecordValue);
  PutBe32(r + 3, 0);
  PutBe16(r + 7, length);
  // The offset field is the first part of the value, so its position is the end less the value's
  // size.
  return image.size() - kSectionRecordValue;
}

void AppendInfoBlock(ImageBuffer& image, ProjectInfo info) {
  info.length = static_cast<std::uint32_t>(image.size() + kInfoBlockSize);
  // Has to run after the last patch and before Grow: the checksum covers the bytes already in the
  // image, offset fields included.
  PutBe32(info.checksum.data(), ImageChecksum(image.bytes()));
  EncodeInfoBlock(info, image.Grow(kInfoBlockSize));
}

namespace {

// The span borrows from the input image or from made, so both must outlive the loop that appends
// the sections.
struct Pending {
  std::size_t field;  // where the offset goes
  std::span<const std::uint8_t> bytes;
};

}  // namespace

ImageBuffer EncodeImage(const OfflineImage& in) {
  ImageBuffer out;
  std::vector<Pending> sections;
  // Sections that the image builds here rather than holds (section heads, help texts).
  std::vector<std::vector<std::uint8_t>> made;
  if (in.signature) AppendTextRecord(out, kRecSignature, *in.signature);
  if (in.name) AppendTextRecord(out, kRecName, *in.name);
  if (in.chip) AppendTextRecord(out, kRecChip, *in.chip);
  if (in.quantity) {
    const std::uint8_t q[2] = {static_cast<std::uint8_t>(*in.quantity), static_cast<std::uint8_t>(*in.quantity >> 8)};
    AppendRecord(out, kRecQuantity, q);
  }
  if (in.password) AppendRecord(out, kRecPassword, *in.password);
  if (in.algorithm)
    sections.push_back({AppendSectionRecord(out, kRecAlgorithm, static_cast<std::uint16_t>(in.algorithm->size())),
                        *in.algorithm});
  if (in.serial) {
    std::uint8_t v[kSerialRecordValue] = {in.serial->mode};
    PutBe32(v + 1, in.serial->position);
    v[5] = in.serial->length;
    PutBe16(v + 10, static_cast<std::uint32_t>(in.serial->code.size()));
    AppendRecord(out, kRecSerial, v);
    // The offset lies 6 bytes into the 12-byte value, so its field starts 6 bytes before the end.
    sections.push_back({out.size() - 6, in.serial->code});
  }
  if (in.parameters)
    sections.push_back({AppendSectionRecord(out, kRecParameters, static_cast<std::uint16_t>(in.parameters->size())),
                        *in.parameters});
  if (in.zones) {
    std::vector<std::uint8_t> v(1 + kZoneEntrySize * in.zones->size(), 0);
    v[0] = static_cast<std::uint8_t>(in.zones->size());
    for (std::size_t i = 0; i < in.zones->size(); ++i) {
      const ZoneEntry& z = (*in.zones)[i];
      std::uint8_t* e = v.data() + 1 + kZoneEntrySize * i;
      // The length goes out as held, flag bits included, rather than being taken from the size of
      // data.
      PutBe32(e + 4, z.length);
      std::copy(z.name.begin(), z.name.end(), e + 8);
      std::copy(z.reserved.begin(), z.reserved.end(), e + 24);
    }
    AppendRecord(out, kRecZones, v);
    // The value's first byte is the count, so the entries, each beginning with its offset, start
    // one byte later.
    const std::size_t first = out.size() - v.size() + 1;
    for (std::size_t i = 0; i < in.zones->size(); ++i)
      sections.push_back({first + kZoneEntrySize * i, (*in.zones)[i].data});
  }
  if (in.powerOff) AppendRecord(out, kRecPowerOff, *in.powerOff);
  if (in.pinMasks) AppendRecord(out, kRecPinMasks, *in.pinMasks);
  if (in.powerPins) {
    std::vector<std::uint8_t> v{static_cast<std::uint8_t>(in.powerPins->size())};
    for (const auto& block : *in.powerPins) {
      v.push_back(static_cast<std::uint8_t>(block.size()));
      v.insert(v.end(), block.begin(), block.end());
    }
    AppendRecord(out, kRecPowerPins, v);
  }
  if (in.menu) {
    std::vector<std::uint8_t> v{static_cast<std::uint8_t>(in.menu->size())};
    // made can still move its elements as it grows, so indexes are kept and turned into spans once
    // it is complete.
    std::vector<std::pair<std::size_t, std::size_t>> fields;  // (value position, made index)
    for (const MenuEntry& e : *in.menu) {
      v.push_back(e.kind);
      v.insert(v.end(), e.name.begin(), e.name.end());
      fields.push_back({v.size(), made.size()});
      auto& help = made.emplace_back(e.help.begin(), e.help.end());
      help.push_back(0);
      v.insert(v.end(), 4, 0);
      v.push_back(static_cast<std::uint8_t>(e.sections.size()));
      for (const OperationSection& s : e.sections) {
        fields.push_back({v.size(), made.size()});
        auto& bytes = made.emplace_back(s.EncodedSize());
        EncodeSectionHead(s, bytes.data());
        for (std::size_t k = 0; k < s.steps.size(); ++k)
          EncodeStep(s.steps[k], bytes.data() + kSectionHeadSize + kStepSize * k);
        v.insert(v.end(), 4, 0);
      }
    }
    AppendRecord(out, kRecMenu, v);
    const std::size_t value = out.size() - v.size();
    for (auto [pos, index] : fields) sections.push_back({value + pos, made[index]});
  }
  const std::size_t infoField = AppendSectionRecord(out, kRecInfo, kInfoBlockSize);
  out.AppendByte(kRecEnd);
  for (const Pending& p : sections) {
    // If the list ends at 100 and the sections have 30 and 20 bytes, the offsets become 100 and
    // 130 and the block's 150. These are byte offsets, to be read with offsetUnit 1.
    out.PatchBe32(p.field, static_cast<std::uint32_t>(out.size()));
    out.Append(p.bytes);
  }
  out.PatchBe32(infoField, static_cast<std::uint32_t>(out.size()));
  AppendInfoBlock(out, in.info);
  return out;
}

}  // namespace fb::offline
