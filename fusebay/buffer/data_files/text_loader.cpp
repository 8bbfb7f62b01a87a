// The text readers: the file is decoded twice, once to check it whole (characters, record
// lengths, checksums, the zone's end) without touching the zone, then to store it, so a load
// that fails leaves the zone as it was and no copy of the file is ever held.

#include <algorithm>
#include <optional>

#include "fusebay/buffer/data_files/load_target.h"
#include "fusebay/buffer/data_files/loaders.h"
#include "fusebay/buffer/data_files/text_records.h"

namespace fb::datafile {
namespace {

constexpr std::uint64_t kLpc900ModeEnd = 0xFF00;

class CWindowSink final : public IRecordSink {
 public:
  CWindowSink(TextFormat format, CLoadTarget& target, const LoadWindow& window, bool lpc900,
              bool store)
      : reader_(format),
        target_(target),
        fileBgn_(window.fileBgnAdr),
        len_(window.len),
        lpc900_(lpc900),
        store_(store) {}

  ErrorCode OnRecord(const TextRecord& record) override {
    if (ended_) return ec::Ok;  // still decoded, never read
    ParsedRecord r;
    if (ErrorCode e = reader_.Read(record, r)) return e;
    if (r.kind == ParsedRecord::Kind::End) ended_ = true;
    if (r.kind == ParsedRecord::Kind::Data) Take(r);
    return ec::Ok;
  }
  void OnIntelEnd() override { ended_ = true; }

  bool Mismatch() const { return mismatch_; }
  bool Beyond() const { return beyond_; }
  bool MetLpc900Config() const { return metConfig_; }

 private:
  void Take(const ParsedRecord& r) {
    const std::uint64_t a = r.address, n = r.count;
    const bool config = lpc900_ && a == kLpc900ConfigRecord;
    // A record wholly outside the window is skipped unread, its checksum too.
    if (a + n < fileBgn_ || (a > fileBgn_ + len_ && !config)) return;
    if (!r.checksumOk) mismatch_ = true;
    if (config) metConfig_ = true;
    if (lpc900_ && a == kLpc900ModeEnd) lpc900_ = false;
    const std::uint64_t first = a < fileBgn_ ? fileBgn_ - a : 0;
    if (first >= n) return;
    // The configuration record goes to the start of the window, wherever it lies.
    const std::uint64_t k0 = config ? 0 : a + first - fileBgn_;
    if (store_) {
      target_.Store(k0, r.data + first, n - first);
    } else {
      beyond_ = beyond_ || target_.Beyond(k0, n - first);
    }
  }

  CRecordReader reader_;
  CLoadTarget& target_;
  std::uint64_t fileBgn_, len_;
  bool lpc900_;
  bool store_;
  bool ended_ = false;
  bool mismatch_ = false;
  bool beyond_ = false;
  bool metConfig_ = false;
};

bool MayAsk(TextFormat format) {
  return format == TextFormat::IntelHex || format == TextFormat::SRecord;
}

}  // namespace

bool LoadTextFile(CZoneBuffer& buffer, int nZ, TextFormat format, const std::filesystem::path& file,
                  const LoadWindow& window, bool lpc900Config, const ChecksumPrompt& prompt,
                  std::size_t chunkBytes, const LoadProgress& progress) {
  if (!StartLoad(buffer, nZ)) return false;
  // The window's place in the zone; none when the window ends below the zone. Taken afresh after
  // the checksum question, while which the zone may have been redefined.
  auto placeWindow = [&]() -> std::optional<CLoadTarget> {
    const std::uint32_t initAdr = buffer.GetZoneOption(nZ).InitAdr;
    std::uint64_t buffBgn = window.buffBgnAdr;
    if (buffBgn < initAdr) {
      // Its last position is buffBgn + len - 1; below the zone, the window misses it.
      if (buffBgn + window.len <= initAdr) return std::nullopt;
      buffBgn = initAdr;  // a window that reaches the zone starts at its first byte
    }
    return CLoadTarget(buffer, nZ, window.fileBgnAdr, window.len, buffBgn - initAdr, window.style);
  };
  if (!placeWindow()) return true;

  CFileSource source;
  if (ErrorCode e = source.Open(file)) return FailLoad(buffer, e);
  CReadMeter meter(progress, 2 * source.Size());
  meter.Attach(source);
  std::uint64_t checkedBytes = 0, checkedRecords = 0;
  {
    CLoadTarget target = *placeWindow();
    CTextDecoder decoder(format, chunkBytes);
    CWindowSink check(format, target, window, lpc900Config, false);
    if (ErrorCode e = decoder.Run(source, check)) return FailLoad(buffer, e);
    if (!decoder.SawRecord()) return FailLoad(buffer, ec::FileEmpty);
    checkedBytes = decoder.Consumed();
    checkedRecords = decoder.Records();
    // One question however many records mismatch.
    if (check.Mismatch() && !(MayAsk(format) && prompt && prompt())) {
      return FailLoad(buffer, ec::FileChecksum);
    }
    if (check.Beyond()) return FailLoad(buffer, ec::FileOutOfZone);
  }

  std::optional<CLoadTarget> target = placeWindow();
  if (!target) return true;
  if (!source.Seek(0)) return FailLoad(buffer, ec::FileMissing);
  target->FillWordWindow();
  CTextDecoder decoder(format, chunkBytes);
  CWindowSink store(format, *target, window, lpc900Config, true);
  ErrorCode e = decoder.Run(source, store);
  if (!e && (decoder.Consumed() != checkedBytes || decoder.Records() != checkedRecords)) e = ec::FileMissing;
  if (!e && target->Overran()) e = ec::FileOutOfZone;
  // Only when the file or the zone changed since the check: the zone is partly loaded, and says so.
  if (e) return FailLoad(buffer, e);
  if (store.MetLpc900Config()) buffer.SetLpc900ConfigFFF0(true);
  buffer.FileLoaded(nZ);
  return true;
}

}  // namespace fb::datafile
