/*
 * Decodes an offline-project image held in memory into an OfflineImage and stops at the first
 * fault. A first pass walks the record list and notes where each known record lies; the
 * information block is read next, since its position closes the range in which sections may lie.
 * Zones follow, because menu steps are checked against their lengths, and then the other records
 * are decoded in stored order. Section offsets pass through one range check, and a failing check
 * notes its position for the report.
 */
#include "libs/offline_image/image_reader.h"

#include <algorithm>
#include <bitset>

#include "libs/offline_image/image_checksum.h"

namespace fb::offline {

namespace {

// Positions are byte indexes into the image. at and value are kept apart because the head is one
// byte longer when the length takes its long form.
struct Record {
  std::uint8_t type = 0;
  std::size_t at = 0;     // the type byte
  std::size_t value = 0;  // the first value byte
  std::size_t length = 0;
};

// WalkList steps over types not listed here by their length, so they neither fail nor reach the
// output. A new record type needs an entry here as well as a case in ReadRecord.
bool Known(std::uint8_t type) {
  switch (type) {
    case kRecName: case kRecChip: case kRecPassword: case kRecAlgorithm: case kRecSerial:
    case kRecParameters: case kRecZones: case kRecPowerOff: case kRecPinMasks: case kRecQuantity:
    case kRecPowerPins: case kRecMenu: case kRecSignature: case kRecInfo:
      return true;
    default:
      return false;
  }
}

class Reader {
 public:
  // An offsetUnit of 0 is taken as 1, so offsets then count bytes.
  Reader(std::span<const std::uint8_t> image, const ReadOptions& options)
      : img_(image), unit_(options.offsetUnit == 0 ? 1 : options.offsetUnit), options_(options) {}

  ImageFault Run(OfflineImage& out) {
    if (ImageFault f = WalkList(); f != ImageFault::None) return f;
    // The block bounds every section, so it comes first.
    const Record* info = Find(kRecInfo);
    if (!info) return Fail(ImageFault::NoInfoBlock, listEnd_);
    if (ImageFault f = ReadInfo(*info, out.info); f != ImageFault::None) return f;
    if (const Record* r = Find(kRecZones)) {
      out.zones.emplace();
      if (ImageFault f = ReadZones(*r, *out.zones); f != ImageFault::None) return f;
    }
    for (const Record& r : records_) {
      if (ImageFault f = ReadRecord(r, out); f != ImageFault::None) return f;
    }
    return ImageFault::None;
  }

  std::size_t at = 0;

 private:
  ImageFault Fail(ImageFault f, std::size_t where) {
    at = where;
    return f;
  }
  const std::uint8_t* P(std::size_t pos) const { return img_.data() + pos; }
  const Record* Find(std::uint8_t type) const {
    for (const Record& r : records_)
      if (r.type == type) return &r;
    return nullptr;
  }

  ImageFault WalkList() {
    if (img_.empty() || img_[0] == kRecEnd) return Fail(ImageFault::Empty, 0);
    std::bitset<256> seen;
    std::size_t pos = 0;
    for (;;) {
      if (pos >= img_.size()) return Fail(ImageFault::NoEndMark, pos);
      const std::uint8_t type = img_[pos];
      if (type == kRecEnd) break;
      // The remaining byte count is compared rather than a sum; pos is below the size here, so the
      // subtraction cannot wrap.
      if (img_.size() - pos < kRecordHead) return Fail(ImageFault::RecordTruncated, pos);
      std::size_t length = Be16(P(pos + 1));
      std::size_t value = pos + kRecordHead;
      // With the mark in the 16-bit field, the real length is the one byte after it and the value
      // starts one byte later, at pos + kRecordHead + 1.
      if (length == kLongLengthMark) {
        if (value >= img_.size()) return Fail(ImageFault::RecordTruncated, pos);
        length = img_[value++];
      }
      if (img_.size() - value < length) return Fail(ImageFault::RecordTruncated, pos);
      if (Known(type)) {
        if (seen.test(type)) return Fail(ImageFault::DuplicateRecord, pos);
        seen.set(type);
        records_.push_back({type, pos, value, length});
      }
      pos = value + length;
    }
    listEnd_ = pos + 1;
    return ImageFault::None;
  }

  // The bytes of a section at a stored offset, when they lie between the list and the block.
  std::optional<std::span<const std::uint8_t>> Section(std::uint32_t offset, std::uint64_t length) const {
    // A 32-bit offset times a 32-bit unit fits in 64 bits, so this cannot overflow: offset 3 with
    // unit 512 gives byte 1536.
    const std::uint64_t start = std::uint64_t{offset} * unit_;
    // The start is tested against infoPos_ before the subtraction, which would otherwise wrap.
    // With listEnd_ 40 and infoPos_ 100, start 90 takes up to 10 bytes, and an empty section may
    // start at 100 itself. Offset 0 is refused at any length, because listEnd_ is past the first
    // byte.
    if (start < listEnd_ || start > infoPos_ || infoPos_ - start < length) return std::nullopt;
    return img_.subspan(static_cast<std::size_t>(start), static_cast<std::size_t>(length));
  }

  // Sets infoPos_, which Section and HelpText rely on, so it must succeed before either of them
  // runs. The block's own offset cannot go through Section for that reason and is checked against
  // the end of the list and of the image.
  ImageFault ReadInfo(const Record& r, ProjectInfo& info) {
    if (r.length != kSectionRecordValue || Be16(P(r.value + 4)) != kInfoBlockSize)
      return Fail(ImageFault::BadRecordLength, r.at);
    const std::uint64_t pos = std::uint64_t{Be32(P(r.value))} * unit_;
    if (pos < listEnd_ || pos > img_.size() || img_.size() - pos < kInfoBlockSize)
      return Fail(ImageFault::SectionOutside, r.at);
    infoPos_ = static_cast<std::size_t>(pos);
    if (!options_.allowPadding && infoPos_ + kInfoBlockSize != img_.size())
      return Fail(ImageFault::TrailingBytes, infoPos_ + kInfoBlockSize);
    info = DecodeInfoBlock(P(infoPos_));
    // Fusebay stores the length with the block, Vaultdesk without it.
    if (info.length != infoPos_ + kInfoBlockSize && info.length != infoPos_)
      return Fail(ImageFault::InfoLengthMismatch, infoPos_);
    if (options_.checkChecksum) {
      const std::uint32_t sum = ImageChecksum(img_.first(infoPos_));
      if (Be32(info.checksum.data()) != sum) return Fail(ImageFault::ChecksumMismatch, infoPos_ + 4);
    }
    return ImageFault::None;
  }

  // The value is a count byte followed by that many fixed-size entries, and the record length has
  // to equal exactly that. An entry has its offset at 0, length at 4, name at 8 and reserved bytes
  // at 24.
  ImageFault ReadZones(const Record& r, std::vector<ZoneEntry>& zones) {
    if (r.length < 1) return Fail(ImageFault::BadRecordLength, r.at);
    const std::size_t n = img_[r.value];
    if (n > kMaxZoneEntries) return Fail(ImageFault::TooManyZones, r.at);
    if (r.length != 1 + kZoneEntrySize * n) return Fail(ImageFault::BadRecordLength, r.at);
    for (std::size_t i = 0; i < n; ++i) {
      const std::uint8_t* e = P(r.value + 1 + kZoneEntrySize * i);
      ZoneEntry z;
      z.length = Be32(e + 4);
      std::copy(e + 8, e + 24, z.name.begin());
      std::copy(e + 24, e + 28, z.reserved.begin());
      // With kZoneNoData set in the length there are no bytes to fetch: the offset is not looked
      // at and data stays empty.
      if (!(z.length & kZoneNoData)) {
        auto data = Section(Be32(e), z.length);
        if (!data) return Fail(ImageFault::SectionOutside, static_cast<std::size_t>(e - img_.data()));
        z.data.assign(data->begin(), data->end());
      }
      zoneLengths_.push_back(z.length);
      zones.push_back(std::move(z));
    }
    return ImageFault::None;
  }

  // A text value: bytes up to a closing 0 that is the value's last byte.
  ImageFault Text(const Record& r, std::size_t maxLength, std::optional<std::string>& out) {
    // The length counts the closing 0, so the empty text has length 1 and a length of 0 is
    // refused.
    if (r.length < 1 || r.length > maxLength + 1) return Fail(ImageFault::BadRecordLength, r.at);
    const std::uint8_t* v = P(r.value);
    // The first 0 has to be the last byte: 41 42 00 gives "AB", while 41 00 42 00 stops early and
    // 41 42 finds none, and both fail.
    if (std::find(v, v + r.length, 0) != v + r.length - 1) return Fail(ImageFault::BadText, r.at);
    out.emplace(reinterpret_cast<const char*>(v), r.length - 1);
    return ImageFault::None;
  }

  ImageFault ReadRecord(const Record& r, OfflineImage& out) {
    const std::uint8_t* v = P(r.value);
    auto fixed = [&](std::size_t length) { return r.length == length; };
    switch (r.type) {
      case kRecSignature: return Text(r, kTextField * 4, out.signature);
      case kRecName: return Text(r, kMaxNameBytes, out.name);
      case kRecChip: return Text(r, kMaxChipNameBytes, out.chip);
      case kRecQuantity:
        if (!fixed(2)) return Fail(ImageFault::BadRecordLength, r.at);
        // The quantity is stored low byte first, unlike the offsets and lengths in the records:
        // bytes 34 12 give 0x1234.
        out.quantity = static_cast<std::uint16_t>(v[0] | (v[1] << 8));
        return ImageFault::None;
      case kRecPassword:
        if (!fixed(4)) return Fail(ImageFault::BadRecordLength, r.at);
        out.password.emplace();
        std::copy(v, v + 4, out.password->begin());
        return ImageFault::None;
      case kRecPowerOff:
        if (!fixed(4)) return Fail(ImageFault::BadRecordLength, r.at);
        out.powerOff.emplace();
        std::copy(v, v + 4, out.powerOff->begin());
        return ImageFault::None;
      case kRecPinMasks:
        if (!fixed(12)) return Fail(ImageFault::BadRecordLength, r.at);
        out.pinMasks.emplace();
        std::copy(v, v + 12, out.pinMasks->begin());
        return ImageFault::None;
      case kRecAlgorithm:
      case kRecParameters: {
        if (!fixed(kSectionRecordValue)) return Fail(ImageFault::BadRecordLength, r.at);
        const std::size_t length = Be16(v + 4);
        const bool algorithm = r.type == kRecAlgorithm;
        if (algorithm ? length > kMaxAlgorithmCode : length != kParameterSectionSize)
          return Fail(ImageFault::BadRecordLength, r.at);
        auto data = Section(Be32(v), length);
        if (!data) return Fail(ImageFault::SectionOutside, r.at);
        (algorithm ? out.algorithm : out.parameters).emplace(data->begin(), data->end());
        return ImageFault::None;
      }
      case kRecSerial: {
        if (!fixed(kSerialRecordValue)) return Fail(ImageFault::BadRecordLength, r.at);
        SerialRecord s;
        s.mode = v[0];
        s.position = Be32(v + 1);
        s.length = v[5];
        auto code = Section(Be32(v + 6), Be16(v + 10));
        if (!code) return Fail(ImageFault::SectionOutside, r.at);
        s.code.assign(code->begin(), code->end());
        out.serial = std::move(s);
        return ImageFault::None;
      }
      case kRecPowerPins: return ReadPowerPins(r, out.powerPins.emplace());
      case kRecMenu: return ReadMenu(r, out.menu.emplace());
      default: return ImageFault::None;  // zones and the block are read first
    }
  }

  // Each block is a length byte and that many bytes, after a leading count. The value 02 01 AA 00
  // holds the block AA and an empty one: p goes 1, 3, 4 and ends equal to the record length, as it
  // must.
  ImageFault ReadPowerPins(const Record& r, std::vector<std::vector<std::uint8_t>>& blocks) {
    if (r.length < 1) return Fail(ImageFault::BadPowerPins, r.at);
    const std::uint8_t* v = P(r.value);
    std::size_t p = 1;
    for (std::size_t b = 0; b < v[0]; ++b) {
      if (p >= r.length || r.length - p - 1 < v[p]) return Fail(ImageFault::BadPowerPins, r.at);
      blocks.emplace_back(v + p + 1, v + p + 1 + v[p]);
      p += 1 + v[p];
    }
    if (p != r.length) return Fail(ImageFault::BadPowerPins, r.at);
    return ImageFault::None;
  }

  // p never passes r.length, because each entry is measured before it is stepped over, so the
  // subtractions below cannot wrap. An entry is a kind byte, a 16-byte name, the help offset at
  // 17, the section count at 21, then 4 bytes for each section offset.
  ImageFault ReadMenu(const Record& r, std::vector<MenuEntry>& menu) {
    if (r.length < 1) return Fail(ImageFault::BadMenu, r.at);
    const std::uint8_t* v = P(r.value);
    std::size_t p = 1;
    for (std::size_t i = 0; i < v[0]; ++i) {
      if (r.length - p < kMenuEntryHead) return Fail(ImageFault::BadMenu, r.value + p);
      const std::uint8_t* e = v + p;
      const std::size_t count = e[21];
      if (r.length - p - kMenuEntryHead < 4 * count) return Fail(ImageFault::BadMenu, r.value + p);
      MenuEntry entry;
      entry.kind = e[0];
      std::copy(e + 1, e + 17, entry.name.begin());
      if (ImageFault f = HelpText(Be32(e + 17), entry.help, r.value + p); f != ImageFault::None) return f;
      for (std::size_t k = 0; k < count; ++k) {
        if (ImageFault f = ReadSection(Be32(e + kMenuEntryHead + 4 * k), entry.sections.emplace_back(),
                                       r.value + p); f != ImageFault::None)
          return f;
      }
      menu.push_back(std::move(entry));
      p += kMenuEntryHead + 4 * count;
    }
    if (p != r.length) return Fail(ImageFault::BadMenu, r.at);
    return ImageFault::None;
  }

  // No length is stored for a help text, so Section is asked for 0 bytes, which checks the start
  // alone, and the closing 0 is then searched for up to the information block. An empty text is
  // just its 0.
  ImageFault HelpText(std::uint32_t offset, std::string& help, std::size_t where) {
    auto area = Section(offset, 0);
    if (offset == 0 || !area) return Fail(ImageFault::BadMenu, where);
    const std::uint8_t* begin = area->data();
    const std::uint8_t* end = img_.data() + infoPos_;
    const std::uint8_t* nul = std::find(begin, end, 0);
    if (nul == end) return Fail(ImageFault::BadText, static_cast<std::size_t>(begin - img_.data()));
    help.assign(begin, nul);
    return ImageFault::None;
  }

  // Asks Section twice, since the size depends on the step count in the head's last byte: the head
  // is checked first, and then head and steps together before a step is decoded.
  ImageFault ReadSection(std::uint32_t offset, OperationSection& s,
                         std::size_t where) {
    if (offset == 0) return Fail(ImageFault::BadMenu, where);
    auto head = Section(offset, kSectionHeadSize);
    if (!head) return Fail(ImageFault::SectionOutside, where);
    const std::uint8_t* h = head->data();
    auto whole = Section(offset, kSectionHeadSize + kStepSize * std::size_t{h[52]});
    if (!whole) return Fail(ImageFault::SectionOutside, static_cast<std::size_t>(h - img_.data()));
    std::copy(h, h + 16, s.busyText.begin());
    std::copy(h + 16, h + 32, s.errorText.begin());
    std::copy(h + 32, h + 48, s.doneText.begin());
    s.progress = Be32(h + 48);
    for (std::size_t i = 0; i < h[52]; ++i) {
      const std::uint8_t* raw = h + kSectionHeadSize + kStepSize * i;
      s.steps.push_back(DecodeStep(raw));
      // Zone lengths must be complete by now, which Run ensures by reading zones before the other
      // records; with no zones record the list is empty.
      if (!StepFits(s.steps.back(), zoneLengths_)) return Fail(ImageFault::BadStep, static_cast<std::size_t>(raw - img_.data()));
    }
    return ImageFault::None;
  }

  std::span<const std::uint8_t> img_;
  std::uint64_t unit_;
  ReadOptions options_;
  std::vector<Record> records_;
  std::vector<std::uint32_t> zoneLengths_;
  std::size_t listEnd_ = 0;
  std::size_t infoPos_ = 0;
};

}  // namespace

ImageFault ReadOfflineImage(std::span<const std::uint8_t> image, OfflineImage& out, const ReadOptions& options,
                            ReadReport* report) {
  out = OfflineImage{};
  Reader reader(image, options);
  ImageFault f = reader.Run(out);
  if (report) *report = {f, f == ImageFault::None ? 0 : reader.at};
  return f;
}

std::string_view FaultName(ImageFault fault) {
  switch (fault) {
    case ImageFault::None: return "none";
    case ImageFault::Empty: return "empty image";
    case ImageFault::RecordTruncated: return "record runs past the image";
    case ImageFault::NoEndMark: return "record list not closed";
    case ImageFault::BadRecordLength: return "record of the wrong length";
    case ImageFault::DuplicateRecord: return "record twice";
    case ImageFault::BadText: return "text not terminated";
    case ImageFault::SectionOutside: return "section outside the image";
    case ImageFault::NoInfoBlock: return "no information block";
    case ImageFault::InfoLengthMismatch: return "information block length wrong";
    case ImageFault::ChecksumMismatch: return "checksum wrong";
    case ImageFault::TooManyZones: return "too many zones";
    case ImageFault::BadMenu: return "menu malformed";
    case ImageFault::BadStep: return "step out of bounds";
    case ImageFault::BadPowerPins: return "power/pin blocks malformed";
    case ImageFault::TrailingBytes: return "bytes after the information block";
  }
  // Reached only by a value outside the enumeration; with no default label the compiler can warn
  // when a new fault lacks a text.
  return "unknown";
}

}  // namespace fb::offline
