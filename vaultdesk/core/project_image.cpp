/*
 * Takes an offline project image apart into records and sections, and lays the parts out again for
 * a medium. An image starts with a list of records (type byte, big-endian 16-bit length, value),
 * some of which point to sections by an offset counted in bytes or in 512-byte sectors. The parser
 * copies section data into the project, so the builder works without the source image: it writes
 * the records with blank offsets, appends the sections and patches the offsets in. A separate,
 * more lenient reader fills a listing entry from the first bytes of a project alone.
 */
#include "vaultdesk/core/project_image.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "base/text.h"
#include "base/ccrc.h"
#include "libs/offline_image/image_checksum.h"
#include "libs/offline_image/image_format.h"

namespace fb::vault {

namespace {

using namespace fb::offline;
using Bytes = CProjectImage::Bytes;

// The bytes are widened before the shift, because a byte of 0x80 or more shifted by 24 would
// overflow a signed int.
std::uint32_t Be32(const std::uint8_t* p) {
  return std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 | p[3];
}
std::uint16_t Be16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] << 8 | p[1]); }

// A record's text: its bytes up to the first zero.
std::string TextUpToZero(std::span<const std::uint8_t> bytes) {
  return std::string(bytes.begin(), std::find(bytes.begin(), bytes.end(), 0));
}

// Fills a project from one image in a single walk over its records. When a record type comes twice
// the first reading stands. A refusal can come midway and leaves the project partly filled, so its
// contents count only after Run has returned 1.
class Parser {
 public:
  Parser(CProjectImage& p, std::span<const std::uint8_t> image, OffsetUnit unit)
      : p_(p), image_(image), unit_(static_cast<std::uint64_t>(unit)) {}

  // A project is known by its name (listing, duplicates, gangs): bytes that hold none are no
  // project, however well the walk went.
  int Run() { return Walk() && !p_.Name().empty() ? 1 : 0; }

 private:
  int Walk() {
    // Zone buffers of a project parsed before are kept for reuse: large fresh buffers cost a
    // page fault per page.
    spare_ = std::move(p_.zones);
    // The reset has to come after the zones were moved to spare_, or their buffers would be freed
    // here.
    p_ = CProjectImage{};
    std::size_t pos = 0;
    const std::size_t n = image_.size();
    if (n == 0) return 0;
    while (pos < n) {
      // Section data starts here, so the record list is over even without an end record; reading
      // on would take section bytes for records.
      if (p_.lowestSection && pos >= *p_.lowestSection) return 1;
      const std::uint8_t type = image_[pos];
      if (type == kRecEnd) return pos == 0 ? 0 : 1;
      // The types the walk insists on: one of these cut short by the end of the image refuses the
      // project, while any other type in that place just ends the walk with success.
      const bool handled = (type >= 1 && type <= 10) || type == 12 || type == 13 || type == 15 || type == 255;
      if (pos + 3 > n) return handled ? 0 : 1;
      const std::size_t length = Be16(&image_[pos + 1]);
      const std::size_t end = pos + 3 + length;
      if (!handled) {
        // An unhandled record that reaches or passes the end of the image closes the list, so
        // stray bytes behind the last real record do not refuse the project.
        if (end >= n) return 1;
        pos = end;
        continue;
      }
      if (end > n) return 0;
      if (!Read(type, image_.subspan(pos, 3 + length))) return 0;
      pos = end;
    }
    return 1;
  }

  // The section at offset (in the image's unit) of length bytes, or nullopt when it leaves the image.
  std::optional<std::span<const std::uint8_t>> Section(std::uint64_t offset, std::uint64_t length) {
    std::uint64_t at = offset * unit_;
    // The length is compared with the room left, so no sum can wrap. In an image of 2048 bytes
    // counted in sectors, offset 3 gives byte 1536 and leaves 512, so a length of 513 is refused.
    if (at > image_.size() || length > image_.size() - at) return std::nullopt;
    return image_.subspan(static_cast<std::size_t>(at), static_cast<std::size_t>(length));
  }
  // Keeps the lowest section start in bytes, which is where Walk stops reading records. It is
  // called before the section's bounds are checked.
  void NoteSection(std::uint64_t offset) {
    std::uint64_t at = offset * unit_;
    if (at > 0xFFFFFFFFull) return;
    if (!p_.lowestSection || at < *p_.lowestSection) p_.lowestSection = static_cast<std::uint32_t>(at);
  }
  static CProjectImage::Head HeadOf(std::span<const std::uint8_t> r) { return {r[0], r[1], r[2]}; }

  // The value is a 4-byte offset and a 2-byte length, so with the 3 head bytes the record needs at
  // least 9. Bytes beyond that are ignored, and BuildMediumImage writes a fresh length for this
  // reason.
  bool ReadSection(CProjectImage::Section& s, std::span<const std::uint8_t> r) {
    if (r.size() < 9) return false;
    s.present = true;
    s.head = HeadOf(r);
    s.offset = Be32(&r[3]);
    s.length = Be16(&r[7]);
    NoteSection(s.offset);
    auto data = Section(s.offset, s.length);
    if (!data) return false;
    s.data.assign(data->begin(), data->end());
    return true;
  }

  // r is the whole record with its three head bytes, so the value starts at r[3]. False refuses
  // the whole image, not just this record.
  bool Read(std::uint8_t type, std::span<const std::uint8_t> r) {
    const std::span<const std::uint8_t> v = r.subspan(3);
    // Stores the record with its head, ready to be copied back as it is. The default limit is the
    // largest size a 16-bit length allows, so in effect it binds the name alone, whose value may
    // have 253 bytes.
    auto whole = [&](Bytes& field, std::size_t limit = 0xFFFF + 3) {
      if (!field.empty()) return true;
      if (r.size() > limit) return false;
      field.assign(r.begin(), r.end());
      return true;
    };
    switch (type) {
      case kRecName: return whole(p_.name, kNameField);
      case kRecChip: return whole(p_.chip);
      case kRecPassword: return whole(p_.password);
      case kRecPowerOff: return whole(p_.powerOff);
      case kRecPinMasks: return whole(p_.pinMasks);
      case kRecSignature: return whole(p_.signature);
      case kRecQuantity:
        if (v.size() < 2) return false;
        // Low byte first, unlike the record lengths and offsets: 02 01 reads as 258.
        if (!p_.quantity) p_.quantity = static_cast<std::uint16_t>(v[0] | v[1] << 8);
        return true;
      case kRecAlgorithm: return p_.algorithm.present || ReadSection(p_.algorithm, r);
      case kRecParameters: return p_.parameters.present || ReadSection(p_.parameters, r);
      case kRecSerial: return p_.serial.present || ReadSerial(r);
      case kRecZones: return p_.hasZones || ReadZones(r);
      case kRecPowerPins: return p_.hasPowerPins || ReadPowerPins(r);
      case kRecMenu: return p_.hasMenu || ReadMenu(r);
      case kRecInfo: return p_.hasInfo || ReadInfo(r);
      default: return true;
    }
  }

  bool ReadSerial(std::span<const std::uint8_t> r) {
    if (r.size() < 15) return false;
    auto& s = p_.serial;
    s.present = true;
    s.head = HeadOf(r);
    s.mode = r[3];
    std::copy_n(&r[4], 4, s.position.begin());
    s.lengthByte = r[8];
    s.offset = Be32(&r[9]);
    s.size = Be16(&r[13]);
    NoteSection(s.offset);
    auto code = Section(s.offset, s.size);
    if (!code) return false;
    s.code.assign(code->begin(), code->end());
    return true;
  }

  bool ReadZones(std::span<const std::uint8_t> r) {
    if (r.size() < 4) return false;
    std::size_t count = r[3];
    // The whole table must fit the record before an entry is indexed; this also keeps the count
    // within the single byte the builder writes.
    if (count > kMaxZones || 4 + kZoneEntrySize * count > r.size()) return false;
    p_.hasZones = true;
    p_.zonesHead = HeadOf(r);
    for (std::size_t i = 0; i < count; ++i) {
      const std::uint8_t* e = &r[4 + kZoneEntrySize * i];
      CProjectImage::Zone z;
      z.offset = Be32(e);
      z.length = Be32(e + 4);
      std::copy_n(e + 8, 16, z.name.begin());
      std::copy_n(e + 24, 4, z.reserved.begin());
      // Bit 31 would be taken as a length when the image is laid out again.
      if (z.length & kZoneNoData) return false;
      // Offset 0 must not be noted: it would make 0 the lowest section and end the walk at the
      // next record. A zone with an offset but no length is still noted.
      if (z.offset > 0) NoteSection(z.offset);
      if (z.length > 0) {
        auto data = Section(z.offset, z.length);
        if (!data) return false;
        // Takes over the buffer of the zone that had this index before; assign then overwrites its
        // contents and reuses its capacity where that suffices.
        if (i < spare_.size()) z.data = std::move(spare_[i].data);
        z.data.assign(data->begin(), data->end());
      }
      p_.zones.push_back(std::move(z));
    }
    return true;
  }

  // Each block is a length byte followed by that many bytes, so blocks can be found only one after
  // the other. With two blocks of 3 and 1 bytes, at goes from 4 to 8 to 10.
  bool ReadPowerPins(std::span<const std::uint8_t> r) {
    if (r.size() < 4) return false;
    std::size_t count = r[3], at = 4;
    if (count > kMaxPowerPinBlocks) return false;
    p_.hasPowerPins = true;
    p_.powerPinsHead = HeadOf(r);
    for (std::size_t i = 0; i < count; ++i) {
      if (at >= r.size()) return false;
      std::size_t n = r[at];
      if (at + 1 + n > r.size()) return false;
      p_.powerPinBlocks.emplace_back(r.begin() + static_cast<std::ptrdiff_t>(at + 1),
                                     r.begin() + static_cast<std::ptrdiff_t>(at + 1 + n));
      at += 1 + n;
    }
    return true;
  }

  // Entries vary in size: a fixed head, then a 4-byte offset for each step section. Help text and
  // steps lie outside the record and are copied from the image.
  bool ReadMenu(std::span<const std::uint8_t> r) {
    if (r.size() < 4) return false;
    std::size_t count = r[3], at = 4;
    if (count > kMaxMenuEntries) return false;
    p_.hasMenu = true;
    p_.menuHead = HeadOf(r);
    for (std::size_t i = 0; i < count; ++i) {
      if (at + kMenuEntryHead > r.size()) return false;
      CProjectImage::MenuItem item;
      item.kind = r[at];
      std::copy_n(&r[at + 1], 16, item.name.begin());
      std::uint32_t help = Be32(&r[at + 17]);
      std::size_t sections = r[at + 21];
      // Checks that the step offsets lie inside the record before the loop below reads them; a
      // help offset of 0 is refused as well.
      if (at + kMenuEntryHead + 4 * sections > r.size() || help < 1) return false;
      // The help text ends with a zero inside the image.
      std::uint64_t hat = std::uint64_t{help} * unit_;
      if (hat >= image_.size()) return false;
      auto rest = image_.subspan(static_cast<std::size_t>(hat));
      auto zero = std::find(rest.begin(), rest.end(), 0);
      if (zero == rest.end()) return false;
      item.help.assign(rest.begin(), zero + 1);
      for (std::size_t s = 0; s < sections; ++s) {
        std::uint32_t off = Be32(&r[at + kMenuEntryHead + 4 * s]);
        if (off < 1) return false;
        // The section's size depends on the step count in its byte 52, so the fixed head is
        // fetched first and the section is then taken again at its full length.
        auto headPart = Section(off, kSectionHeadSize);
        if (!headPart) return false;
        auto section = Section(off, kSectionHeadSize + kStepSize * (*headPart)[52]);
        if (!section) return false;
        item.steps.emplace_back(section->begin(), section->end());
      }
      at += kMenuEntryHead + 4 * sections;
      p_.menu.push_back(std::move(item));
    }
    return true;
  }

  bool ReadInfo(std::span<const std::uint8_t> r) {
    // Exactly 9 bytes are accepted here. The length stored in the record is not consulted: a full
    // kInfoBlock must fit at the offset.
    if (r.size() != 9) return false;
    auto block = Section(Be32(&r[3]), kInfoBlock);
    if (!block) return false;
    p_.hasInfo = true;
    // Kept in bytes whatever the image's unit, because ChecksumHolds uses it to cut the image.
    p_.infoAt = std::uint64_t{Be32(&r[3])} * unit_;
    p_.infoHead = HeadOf(r);
    std::copy(block->begin(), block->end(), p_.info.begin());
    return true;
  }

  CProjectImage& p_;
  std::span<const std::uint8_t> image_;
  std::uint64_t unit_;
  std::vector<CProjectImage::Zone> spare_;
};

// Grows the laid-out image; positions are bytes.
class Layout {
 public:
  explicit Layout(Bytes& out) : out_(out) {}
  // Pads with zeros to the next multiple of to: from 1000 with 512 it goes to 1024. A size already
  // on a multiple stays.
  std::size_t Align(std::size_t to) {
    std::size_t pos = out_.size();
    if (to > 1 && pos % to) out_.resize(pos + to - pos % to, 0);
    return out_.size();
  }
  // Returns where the bytes start, which the caller writes into the record that points to them.
  std::size_t Put(std::span<const std::uint8_t> bytes) {
    std::size_t at = out_.size();
    out_.insert(out_.end(), bytes.begin(), bytes.end());
    return at;
  }

 private:
  Bytes& out_;
};

void PutBe32(std::uint8_t* p, std::uint64_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (24 - 8 * i));
}

}  // namespace

// The stored record includes its 3 head bytes, so a record of that size or less has no name.
// Without a zero the whole value is the name.
std::string CProjectImage::Name() const {
  if (name.size() <= 3) return {};
  auto begin = name.begin() + 3;
  return std::string(begin, std::find(begin, name.end(), 0));
}

int ParseProject(CProjectImage& project, std::span<const std::uint8_t> image, OffsetUnit unit) {
  return Parser(project, image, unit).Run();
}

// The stored sum is in bytes 4 to 7 of the block, outside the range it covers. The bounds test
// comes first because first() requires a count within the image.
bool ChecksumHolds(const CProjectImage& project, std::span<const std::uint8_t> image) {
  if (!project.hasInfo || project.infoAt > image.size()) return false;
  return Be32(&project.info[4]) == offline::ImageChecksum(image.first(static_cast<std::size_t>(project.infoAt)));
}

Bytes BuildMediumImage(const CProjectImage& p, Medium medium, std::optional<std::uint16_t> exportQuantity) {
  Bytes out;
  BuildMediumImage(p, medium, exportQuantity, out);
  return out;
}

void BuildMediumImage(const CProjectImage& p, Medium medium, std::optional<std::uint16_t> exportQuantity,
                      Bytes& out) {
  out.clear();
  const bool cf = medium == Medium::Cf;
  const std::size_t sectionAlign = cf ? 512 : 1024;
  const std::size_t zoneAlign = cf ? 0x20000 : 1024;
  const std::size_t plainAlign = cf ? 512 : 1;  // sections the FLASH layout does not align
  // The CF alignments are multiples of 512 (0x20000 is 256 sectors), so dividing a position by the
  // unit loses nothing.
  const std::uint64_t unit = cf ? 512 : 1;

  // The record list, with offsets patched below.
  auto keep = [&](const Bytes& record) { out.insert(out.end(), record.begin(), record.end()); };
  // The kept type with the length of the value as laid out now: a source record may carry more
  // than its reader took, and a length that disagreed with the value would swallow what follows.
  auto head = [&](const CProjectImage::Head& h, std::size_t length) {
    out.insert(out.end(), {h[0], static_cast<std::uint8_t>(length >> 8), static_cast<std::uint8_t>(length)});
  };
  auto reserve = [&](std::size_t n) {
    std::size_t at = out.size();
    out.resize(at + n, 0);
    return at;
  };
  keep(p.name);
  keep(p.chip);
  keep(p.password);
  // Positions of the values to patch, kept as indexes because growing out can move its bytes.
  std::size_t algorithmAt = 0, serialAt = 0, parametersAt = 0, zonesAt = 0, menuAt = 0, infoAt = 0;
  if (p.algorithm.present) {
    head(p.algorithm.head, 6);
    algorithmAt = reserve(6);
  }
  // A serial record with no code and a zero length byte is dropped. The same flag guards the
  // patching below, so serialAt is used only when it was set.
  const bool serial = p.serial.present && (p.serial.lengthByte != 0 || !p.serial.code.empty());
  if (serial) {
    head(p.serial.head, 12);
    serialAt = reserve(12);
  }
  if (p.parameters.present) {
    head(p.parameters.head, 6);
    parametersAt = reserve(6);
  }
  if (p.hasZones) {
    // One count byte plus 28 bytes a zone: two zones give a length of 57.
    head(p.zonesHead, 1 + 28 * p.zones.size());
    out.push_back(static_cast<std::uint8_t>(p.zones.size()));
    zonesAt = reserve(28 * p.zones.size());
  }
  keep(p.powerOff);
  keep(p.pinMasks);
  if (p.hasPowerPins) {
    // The count byte, then for each block its length byte and its bytes: blocks of 3 and 1 bytes
    // give 1 + 4 + 2 = 7.
    std::size_t length = 1;
    for (const Bytes& b : p.powerPinBlocks) length += 1 + b.size();
    head(p.powerPinsHead, length);
    out.push_back(static_cast<std::uint8_t>(p.powerPinBlocks.size()));
    for (const Bytes& b : p.powerPinBlocks) {
      out.push_back(static_cast<std::uint8_t>(b.size()));
      out.insert(out.end(), b.begin(), b.end());
    }
  }
  keep(p.signature);
  // The quantity comes from the caller alone; one that was parsed into the project is not written.
  // Low byte first, as the parser reads it: 258 becomes 02 01.
  if (exportQuantity) {
    out.insert(out.end(), {kRecQuantity, 0x00, 0x02, static_cast<std::uint8_t>(*exportQuantity),
                           static_cast<std::uint8_t>(*exportQuantity >> 8)});
  }
  if (p.hasMenu) {
    std::size_t length = 1;
    // An entry takes 22 bytes (kind 1, name 16, help offset 4, step count 1) plus 4 for each step
    // offset.
    for (const auto& item : p.menu) length += 22 + 4 * item.steps.size();
    head(p.menuHead, length);
    out.push_back(static_cast<std::uint8_t>(p.menu.size()));
    menuAt = out.size();
    for (const auto& item : p.menu) reserve(22 + 4 * item.steps.size());
  }
  if (p.hasInfo) {
    head(p.infoHead, 6);
    infoAt = reserve(6);
  }
  out.push_back(kRecEnd);

  // The sections, each offset written in the medium's unit.
  std::size_t total = out.size() + p.algorithm.data.size() + p.serial.code.size() + p.parameters.data.size();
  for (const auto& z : p.zones) total += z.data.size() + zoneAlign;
  for (const auto& m : p.menu) {
    total += m.help.size() + sectionAlign;
    for (const auto& s : m.steps) total += s.size() + sectionAlign;
  }
  // The sum allows a full alignment for each zone, help text and step; the four added here cover
  // algorithm, serial code, parameters and information block. The appends below therefore stay
  // within the reserved room.
  out.reserve(total + 4 * sectionAlign + kInfoBlock);
  Layout layout(out);
  // Appends the section and patches its record. If out holds 700 bytes, the CF layout pads to 1024
  // and stores offset 2, while FLASH puts the section at 700 and stores 700.
  auto section = [&](std::size_t recordAt, const CProjectImage::Section& s, std::size_t align) {
    layout.Align(align);
    std::size_t at = layout.Put(s.data);
    PutBe32(&out[recordAt], at / unit);
    out[recordAt + 4] = static_cast<std::uint8_t>(s.data.size() >> 8);
    out[recordAt + 5] = static_cast<std::uint8_t>(s.data.size());
  };
  if (p.algorithm.present) section(algorithmAt, p.algorithm, plainAlign);
  if (serial) {
    layout.Align(sectionAlign);
    std::size_t at = layout.Put(p.serial.code);
    out[serialAt] = p.serial.mode;
    std::copy(p.serial.position.begin(), p.serial.position.end(), out.begin() + static_cast<std::ptrdiff_t>(serialAt + 1));
    out[serialAt + 5] = p.serial.lengthByte;
    PutBe32(&out[serialAt + 6], at / unit);
    out[serialAt + 10] = static_cast<std::uint8_t>(p.serial.code.size() >> 8);
    out[serialAt + 11] = static_cast<std::uint8_t>(p.serial.code.size());
  }
  if (p.parameters.present) section(parametersAt, p.parameters, plainAlign);
  for (std::size_t i = 0; i < p.zones.size(); ++i) {
    const auto& z = p.zones[i];
    layout.Align(zoneAlign);
    std::size_t at = layout.Put(z.data);
    // Taken after Put, since a pointer from before an append could be left dangling if the buffer
    // moved.
    std::uint8_t* e = &out[zonesAt + 28 * i];
    PutBe32(e, at / unit);
    PutBe32(e + 4, z.data.size());
    std::copy(z.name.begin(), z.name.end(), e + 8);
    std::copy(z.reserved.begin(), z.reserved.end(), e + 24);
  }
  // Moves through the reserved entries in the same steps in which they were reserved, so the sizes
  // here and above must stay equal.
  std::size_t entryAt = menuAt;
  for (const auto& item : p.menu) {
    layout.Align(sectionAlign);
    std::size_t helpAt = layout.Put(item.help);
    out[entryAt] = item.kind;
    std::copy(item.name.begin(), item.name.end(), out.begin() + static_cast<std::ptrdiff_t>(entryAt + 1));
    PutBe32(&out[entryAt + 17], helpAt / unit);
    out[entryAt + 21] = static_cast<std::uint8_t>(item.steps.size());
    for (std::size_t s = 0; s < item.steps.size(); ++s) {
      layout.Align(sectionAlign);
      std::size_t at = layout.Put(item.steps[s]);
      PutBe32(&out[entryAt + 22 + 4 * s], at / unit);
    }
    entryAt += 22 + 4 * item.steps.size();
  }
  // The information block goes last, because its checksum covers everything in front of it.
  if (p.hasInfo) {
    layout.Align(plainAlign);
    std::size_t at = out.size();
    // The record lies in the checksummed range, so it has to be patched before the signature is
    // computed.
    PutBe32(&out[infoAt], at / unit);
    out[infoAt + 4] = static_cast<std::uint8_t>(kInfoBlock >> 8);
    out[infoAt + 5] = static_cast<std::uint8_t>(kInfoBlock);
    std::array<std::uint8_t, kInfoBlock> block = p.info;
    // The block holds its own position in bytes, while the record holds it in the medium's unit.
    // The rest of the block is carried over from the project.
    PutBe32(block.data(), at);
    PutBe32(block.data() + 4, CCRC::Signature(std::span(out.data(), at)));
    layout.Put(block);
  }
}

// Fills the entry as it goes, so fields read before a failure stay set. Most irregular heads
// simply end the reading with Ok. e.size must be set beforehand, as the information block is
// checked against it.
HeadResult ParseHead(std::span<const std::uint8_t> head, Medium medium, CProjectFileInfo& e,
                     const std::function<bool(std::uint64_t, std::uint8_t*, std::size_t)>& readInfo) {
  std::size_t pos = 0;
  bool haveName = false, haveChip = false, havePassword = false;
  const std::size_t n = head.size();
  while (pos < n) {
    const std::uint8_t type = head[pos];
    if (type == kRecEnd) return HeadResult::Ok;
    // Too few bytes for a record head: an error only if this would have been the first name.
    if (pos + 3 > n) return type == kRecName && !haveName ? HeadResult::BadName : HeadResult::Ok;
    std::size_t length = Be16(&head[pos + 1]), value = pos + 3;
    // With this mark in the length field, the real length is the single byte that follows and the
    // value starts one byte later.
    if (type == kRecName && length == kLongLengthMark) {
      if (pos + 4 > n) return HeadResult::BadName;
      length = head[pos + 3];
      value = pos + 4;
    }
    const std::size_t end = value + length;
    // The value's bytes, once the record is known to end inside the head: a value of no bytes
    // may start right at its end, where no byte may be indexed.
    auto valueBytes = [&] { return head.subspan(value, length); };
    switch (type) {
      case kRecName:
        if (haveName) return HeadResult::Ok;
        // The name has to end within the first 1024 bytes, even when more of the head was read.
        if (end > std::min<std::size_t>(n, 1024) || length > 255) return HeadResult::BadName;
        e.name = TextUpToZero(valueBytes());
        haveName = true;
        break;
      case kRecChip:
        if (haveChip) return HeadResult::Ok;
        if (end > n || length > 255) return HeadResult::Mismatch;
        e.chip = TextUpToZero(valueBytes());
        haveChip = true;
        break;
      case kRecPassword: {
        if (havePassword) return HeadResult::Ok;
        // The limit is the size of the password array; a shorter value leaves the remaining bytes
        // of the entry as they were.
        if (end > n || length > 6) return HeadResult::Mismatch;
        const auto bytes = valueBytes();
        std::copy(bytes.begin(), bytes.end(), e.password.begin());
        e.protectedByPassword = e.password[0] == 1;
        havePassword = true;
        break;
      }
      case kRecInfo: {
        // The record itself must lie in the head that was read.
        if (end > n || length < 6) return HeadResult::Ok;
        // Multiplied in 64 bits, so a large sector number cannot wrap. Offset 4 means byte 2048 on
        // CF and byte 4 on FLASH.
        std::uint64_t offset = Be32(&head[value]) * std::uint64_t{medium == Medium::Cf ? 512u : 1u};
        std::uint64_t blockLength = Be16(&head[value + 4]);
        // The minimum of 160 covers the fields read below, the last of which, the remark, ends at
        // byte 158.
        if (offset + blockLength > e.size || blockLength < 160) return HeadResult::Ok;
        e.infoAt = offset;
        std::vector<std::uint8_t> block(static_cast<std::size_t>(blockLength));
        if (!readInfo(offset, block.data(), block.size())) return HeadResult::ReadFailed;
        char date[40];
        // The date bytes are printed in hex, so their digits appear as stored: 0x15 reads 15, not
        // 21.
        std::snprintf(date, sizeof date, "%x-%02x-%02x/%02x:%02x:%02x", Be16(&block[8]), block[10], block[11],
                      block[12], block[13], block[14]);
        e.date = date;
        e.maker.assign(reinterpret_cast<const char*>(&block[16]), 16);
        // The field may fill its 16 bytes without a zero; the string's own terminator then bounds
        // strlen.
        e.maker.resize(std::strlen(e.maker.c_str()) < 16 ? std::strlen(e.maker.c_str()) : 16);
        std::string remark(reinterpret_cast<const char*>(&block[32]), 127);
        e.remark = remark.substr(0, remark.find('\0'));
        return HeadResult::Ok;
      }
      // Other records are stepped over by their length; one that runs past the bytes read ends the
      // reading.
      default:
        if (end > n) return HeadResult::Ok;
        break;
    }
    pos = end;
  }
  return HeadResult::Ok;
}

std::string NameForPeople(const std::string& name) {
  std::string utf8;
  if (GbkToUtf8(name, utf8)) return utf8;
  // Drops whatever the failed conversion may have written before the fallback starts.
  utf8.clear();
  for (unsigned char c : name) {
    if (c < 0x80) {
      utf8 += static_cast<char>(c);
    } else {
      // A byte from 0x80 up becomes two UTF-8 bytes, the top two bits in the first and the low six
      // in the second: 0xE9 gives C3 A9.
      utf8 += static_cast<char>(0xC0 | c >> 6);
      utf8 += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return utf8;
}

}  // namespace fb::vault
