/*
 * Moves bulk data between the host and the simulated chip piece by piece, each piece as large as
 * the transfer that carries it. Pull fills a buffer for the host and Push takes one from it; both
 * advance moved_ towards length_. The last byte, a failed read or a programmer abort goes through
 * End, which posts a status and sets ended_; after that Pull gives nothing and Push drops its
 * input. Phases that touch the chip build a ChipCore for each piece, so supply and locks are
 * tested again as the stream runs.
 */
#include "sim/chip/bulk_phases.h"

#include <algorithm>
#include <cstring>

namespace fb::sim {

namespace {

constexpr std::uint8_t kReport = kCommandMark;  // byte 1 of an ordinary status

// What every bulk phase shares: the stream position, its end, the programmer's reports.
class StreamPhase : public IBulkPhase {
 public:
  StreamPhase(const Descriptor& d, int zone, std::uint32_t address, std::uint64_t length,
              std::uint8_t closingKind)
      : d_(d), zone_(zone), address_(address), length_(length), closingKind_(closingKind) {}

  // True only if the phase was still running, so a second abort, or one after the end, returns
  // false. No status is posted from here.
  bool Abort(Exchange&) override {
    bool underWay = !ended_;
    ended_ = true;
    return underWay;
  }

 protected:
  static void Post(Exchange& ex, std::uint8_t kind, std::uint8_t status) {
    Packet p = ex.BuildStatus(status, {}, 0);
    p[1] = kind;
    ex.AnswerPacket(p);
  }
  void End(Exchange& ex, std::uint8_t kind, std::uint8_t status) {
    ended_ = true;
    Post(ex, kind, status);
  }
  // After a transfer: the programmer gives up here when the armed fault says so.
  bool ProgrammerAborts(Exchange& ex) {
    // A negative atByte means no fault is armed. The test runs after whole pieces: with atByte
    // 1000 and 512-byte pieces it fires at 1024. Setting it back to -1 makes the fault fire once.
    ProgrammerAbort& fault = ex.ArmedFaults().bulkAbort;
    if (fault.atByte < 0 || static_cast<std::int64_t>(moved_) < fault.atByte) return false;
    fault.atByte = -1;
    Post(ex, kReport, kStatusAborted);
    // The closing status must follow the abort report. Callers ask this method before they test
    // for completion, so an aborted transfer does not also post its normal end.
    End(ex, closingKind_, fault.finalStatus);
    return true;
  }
  std::uint64_t Left() const { return length_ - moved_; }

  Descriptor d_;
  int zone_;
  // Stays at the start of the transfer; progress is handed to ChipCore separately as the skip
  // argument.
  std::uint32_t address_;
  std::uint64_t length_;
  std::uint8_t closingKind_;
  std::uint64_t moved_ = 0;
  bool ended_ = false;
};

class ReadPhase final : public StreamPhase {
 public:
  ReadPhase(const Descriptor& d, int zone, std::uint32_t address, std::uint64_t length)
      : StreamPhase(d, zone, address, length, kReport) {}
  bool DataIn() const override { return true; }
  void Push(Exchange&, std::span<const std::uint8_t>) override {}

  std::size_t Pull(Exchange& ex, std::span<std::uint8_t> out) override {
    if (ended_ || Left() == 0) return 0;
    std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(out.size(), Left()));
    ChipCore core(d_, ex);
    // The range test covers everything up to the end of this piece. With 1000 bytes left in the
    // zone and 512-byte pulls, the second pull fails whole and gives no bytes.
    std::uint8_t status = core.ReadAt(zone_, address_, moved_, out.first(n));
    if (status != kStatusDone) {
      // The chip stopped giving data: the programmer says so and sends no more.
      End(ex, kReport, status);
      return 0;
    }
    moved_ += n;
    if (!ProgrammerAborts(ex) && Left() == 0) End(ex, kReport, kStatusDone);
    // The piece is handed over even when the programmer aborted just after it.
    return n;
  }
};

class CannedReadPhase final : public StreamPhase {
 public:
  // The chip is not consulted, so an empty descriptor and zone -1 are enough for the base class.
  CannedReadPhase(std::vector<std::uint8_t> data, std::uint64_t length)
      : StreamPhase(Descriptor{}, -1, 0, length, kReport), data_(std::move(data)) {}
  bool DataIn() const override { return true; }
  void Push(Exchange&, std::span<const std::uint8_t>) override {}

  std::size_t Pull(Exchange& ex, std::span<std::uint8_t> out) override {
    if (ended_ || Left() == 0) return 0;
    std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(out.size(), Left()));
    for (std::size_t i = 0; i < n; ++i) {
      std::uint64_t at = moved_ + i;
      out[i] = at < data_.size() ? data_[static_cast<std::size_t>(at)] : 0;
    }
    moved_ += n;
    if (!ProgrammerAborts(ex) && Left() == 0) End(ex, kReport, kStatusDone);
    return n;
  }

 private:
  std::vector<std::uint8_t> data_;
};

class ProgramPhase final : public StreamPhase {
 public:
  ProgramPhase(const Descriptor& d, int zone, std::uint32_t address, std::uint64_t length)
      : StreamPhase(d, zone, address, length, kBulkWriteReport),
        nand_(d.nand.pageSize > 0 && d.zones[1].present) {
    // With 2048-byte pages and 64 spare bytes, address 4096 is page 2, and its spare bytes start
    // 128 after the beginning of zone 1.
    if (nand_) spareAddress_ = d.zones[1].begin + address / d.nand.pageSize * d.nand.spareSize;
  }
  bool DataIn() const override { return false; }
  std::size_t Pull(Exchange&, std::span<std::uint8_t>) override { return 0; }

  void Push(Exchange& ex, std::span<const std::uint8_t> bytes) override {
    if (ended_) return;  // the programmer drains what it no longer wants
    auto piece = bytes.first(static_cast<std::size_t>(std::min<std::uint64_t>(bytes.size(), Left())));
    ChipCore core(d_, ex);
    std::uint8_t status;
    // On NAND each Push counts as one whole transfer and the turn changes per call, not per byte
    // count. Splitting a data transfer over two calls would program its second half as spare
    // bytes.
    if (nand_ && spareNext_) {
      status = core.ProgramAt(1, spareAddress_, spareMoved_, piece);
      spareMoved_ += piece.size();
    } else {
      status = core.ProgramAt(zone_, address_, dataMoved_, piece);
      dataMoved_ += piece.size();
    }
    if (nand_) spareNext_ = !spareNext_;
    // The first failure is kept while the rest of the data is still accepted and tried; the host
    // hears of it only in the closing report.
    if (status != kStatusDone && failure_ == kStatusDone) failure_ = status;
    moved_ += piece.size();
    if (!ProgrammerAborts(ex) && Left() == 0) End(ex, kBulkWriteReport, failure_);
  }

 private:
  bool nand_;
  bool spareNext_ = false;
  std::uint32_t spareAddress_ = 0;
  // Separate positions for pages and spare bytes; together they add up to moved_, which is what
  // length_ is measured against.
  std::uint64_t dataMoved_ = 0, spareMoved_ = 0;
  std::uint8_t failure_ = kStatusDone;
};

class VerifyPhase final : public StreamPhase {
 public:
  VerifyPhase(const Descriptor& d, int zone, std::uint32_t address, std::uint64_t length)
      : StreamPhase(d, zone, address, length, kBulkWriteReport) {}
  bool DataIn() const override { return false; }
  std::size_t Pull(Exchange&, std::span<std::uint8_t>) override { return 0; }

  void Push(Exchange& ex, std::span<const std::uint8_t> bytes) override {
    if (ended_) return;  // after a difference the rest is taken and dropped
    auto piece = bytes.first(static_cast<std::size_t>(std::min<std::uint64_t>(bytes.size(), Left())));
    chip_.resize(piece.size());
    ChipCore core(d_, ex);
    std::uint8_t status = core.ReadAt(zone_, address_, moved_, chip_);
    // A failed read ends the phase at once, unlike programming, and is reported with the ordinary
    // status kind.
    if (status != kStatusDone) return End(ex, kReport, status);
    // The first difference ends the transfer at once, with the same 0xA0 as a full match.
    if (!piece.empty() && std::memcmp(piece.data(), chip_.data(), piece.size()) != 0)
      return End(ex, kReport, kStatusDone);
    moved_ += piece.size();
    // Reached only when the piece matched. The report kind is what sets this 0xA0 apart from the
    // one for a difference.
    if (!ProgrammerAborts(ex) && Left() == 0) End(ex, kBulkWriteReport, kStatusDone);
  }

 private:
  std::vector<std::uint8_t> chip_;
};

}  // namespace

std::shared_ptr<IBulkPhase> MakeBulkRead(const Descriptor& d, int zone, std::uint32_t address,
                                         std::uint64_t length) {
  return std::make_shared<ReadPhase>(d, zone, address, length);
}

// The length alone sets how much is streamed: shorter data is filled up with zeros, longer data is
// cut.
std::shared_ptr<IBulkPhase> MakeCannedRead(std::vector<std::uint8_t> data, std::uint64_t length) {
  return std::make_shared<CannedReadPhase>(std::move(data), length);
}

std::shared_ptr<IBulkPhase> MakeBulkProgram(const Descriptor& d, int zone, std::uint32_t address,
                                            std::uint64_t length) {
  return std::make_shared<ProgramPhase>(d, zone, address, length);
}

std::shared_ptr<IBulkPhase> MakeDeviceVerify(const Descriptor& d, int zone, std::uint32_t address,
                                             std::uint64_t length) {
  return std::make_shared<VerifyPhase>(d, zone, address, length);
}

}  // namespace fb::sim
