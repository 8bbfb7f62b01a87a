#include "fusebay/buffer/data_files/load_target.h"

#include <algorithm>
#include <array>
#include <bit>

#include "fusebay/buffer/load_style.h"

namespace fb::datafile {

CLoadTarget::CLoadTarget(CZoneBuffer& buffer, int nZ, std::uint64_t fileBgnAdr, std::uint64_t len,
                         std::uint64_t buffOffset, en_LoadStyle style)
    : buffer_(buffer), zone_(nZ), fileBgn_(fileBgnAdr), len_(len), buffOffset_(buffOffset) {
  const TZoneOption o = buffer.GetZoneOption(nZ);
  size_ = o.Size;
  word_ = o.Style == HEX_WORD_Style;
  fill_ = static_cast<std::uint8_t>(o.InitValue & 0xFF);
  // The style's pattern repeats every four addresses; the writers place bytes by the same rule.
  if (LoadStyleUnit(style) > 1) {
    period_ = 4;
    pickMask_ = 0;
    for (std::uint32_t r = 0; r < period_; ++r)
      if (LoadStyleTakes(style, r)) pickMask_ |= 1u << r;
  }
  for (std::uint32_t r = 0; r < period_; ++r) {
    pickedBelow_[r] = static_cast<std::uint8_t>(std::popcount(pickMask_ & ((1u << r) - 1)));
  }
  perPeriod_ = static_cast<std::uint32_t>(std::popcount(pickMask_));
  countAtBgn_ = CountUpTo(fileBgn_);
}

std::uint64_t CLoadTarget::CountUpTo(std::uint64_t address) const {
  if (period_ == 1) return address;
  return address / period_ * perPeriod_ + pickedBelow_[address % period_];
}

std::uint64_t CLoadTarget::PickedBefore(std::uint64_t k) const {
  return CountUpTo(fileBgn_ + std::min(k, len_)) - countAtBgn_;
}

bool CLoadTarget::Beyond(std::uint64_t k0, std::uint64_t n) const {
  if (k0 >= len_) return false;
  const std::uint64_t first = PickedBefore(k0), end = PickedBefore(k0 + std::min(n, len_ - k0));
  return end > first && buffOffset_ + end - 1 >= size_;
}

void CLoadTarget::Store(std::uint64_t k0, const std::uint8_t* data, std::uint64_t n) {
  if (k0 >= len_) return;
  n = std::min(n, len_ - k0);
  if (n == 0) return;
  if (period_ != 1 || word_) {
    StoreSparse(k0, data, n);
    return;
  }
  // Every byte picked, in order: one block.
  const std::uint64_t o = buffOffset_ + k0;
  if (o + n > size_) overran_ = true;
  if (o >= size_) return;
  const auto m = static_cast<std::uint32_t>(std::min<std::uint64_t>(n, size_ - o));
  if (buffer_.StoreData(zone_, static_cast<std::uint32_t>(o), m, data))
    buffer_.OnFileStored.Fire(zone_, static_cast<std::uint32_t>(o), m);
}

void CLoadTarget::StoreSparse(std::uint64_t k0, const std::uint8_t* data, std::uint64_t n) {
  // Blocks of a few hundred bytes: the places of one block lie within a span two longer than the
  // block, which is read, patched and stored back whole.
  constexpr std::size_t kBlock = 256;
  std::array<std::uint32_t, kBlock> places;
  std::array<std::uint8_t, kBlock> values;
  std::array<std::uint8_t, kBlock + 2> span;
  std::uint64_t o = buffOffset_ + PickedBefore(k0);
  std::uint64_t k = 0;
  while (k < n) {
    std::size_t count = 0;
    for (; k < n && count < kBlock; ++k) {
      if (!Picks(fileBgn_ + k0 + k)) continue;
      if (o >= size_) {
        overran_ = true;
        return;
      }
      const std::uint64_t place = word_ ? (o ^ 1) : o;
      ++o;
      if (place >= size_) continue;  // the partner of an odd zone's last byte
      places[count] = static_cast<std::uint32_t>(place);
      values[count] = data[k];
      ++count;
    }
    if (count == 0) continue;
    const std::uint32_t lo = *std::min_element(places.begin(), places.begin() + count);
    const std::uint32_t hi = *std::max_element(places.begin(), places.begin() + count) + 1;
    if (hi - lo != count) {  // gaps keep the zone's bytes
      auto zone = buffer_.ZoneBytes(zone_);
      std::copy(zone.begin() + lo, zone.begin() + hi, span.begin());
    }
    for (std::size_t i = 0; i < count; ++i) span[places[i] - lo] = values[i];
    if (!buffer_.StoreData(zone_, lo, hi - lo, span.data())) continue;
    if (!buffer_.OnFileStored.Empty()) TellStored(places.data(), count);
  }
}

void CLoadTarget::TellStored(std::uint32_t* places, std::size_t count) const {
  // The bytes between places kept the zone's own: told are the runs the file's bytes fill.
  std::sort(places, places + count);
  for (std::size_t i = 0; i < count;) {
    std::size_t j = i + 1;
    while (j < count && places[j] == places[j - 1] + 1) ++j;
    buffer_.OnFileStored.Fire(zone_, places[i], static_cast<std::uint32_t>(j - i));
    i = j;
  }
}

void CLoadTarget::FillRange(std::uint64_t from, std::uint64_t to) {
  std::array<std::uint8_t, 4096> block;
  block.fill(fill_);  // StoreData masks the high bytes
  while (from < to) {
    const auto m = static_cast<std::uint32_t>(std::min<std::uint64_t>(to - from, block.size()));
    buffer_.StoreData(zone_, static_cast<std::uint32_t>(from), m, block.data());
    from += m;
  }
}

void CLoadTarget::FillWordWindow() {
  if (!word_) return;
  // The window's offsets [b, e) land on the same offsets, except that an odd b lands on b - 1
  // instead and an odd e - 1 on e.
  const std::uint64_t b = buffOffset_;
  const std::uint64_t e = std::min<std::uint64_t>(size_, buffOffset_ + PickedBefore(len_));
  if (b >= e) return;
  FillRange((b + 1) & ~std::uint64_t{1}, e & ~std::uint64_t{1});
  if (b & 1) FillRange(b - 1, b);
  if ((e & 1) && e < size_) FillRange(e, e + 1);
}

}  // namespace fb::datafile
