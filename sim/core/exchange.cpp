/*
 * Turns a handler's calls into changes on the unit: statuses are posted, data is queued for pipe
 * 1, and an awaited pipe 3 transfer or a bulk phase is stored on the unit. The exchange keeps its
 * own copy of the command, so a late answer still echoes the right sequence number, but it holds
 * the unit by plain pointer and must not outlive it.
 */
#include "sim/core/exchange.h"

#include <algorithm>

#include "sim/core/unit.h"

namespace fb::sim {

IClock& Exchange::Clock() const { return unit_->clock_; }

UnitState& Exchange::State() {
  // Set by the call itself, even if nothing is changed afterwards, so code that only reads uses
  // PeekState.
  unit_->dirty_ = true;
  return unit_->state_;
}

const UnitState& Exchange::PeekState() const { return unit_->state_; }

Faults& Exchange::ArmedFaults() { return unit_->faults_; }

Packet Exchange::BuildStatus(std::uint8_t status, std::span<const std::uint8_t> data,
                             std::uint8_t subStatus) const {
  Packet p{};
  p[0] = command_.Seq();
  p[1] = kCommandMark;
  p[2] = status;
  p[3] = subStatus;
  // Longer data is cut to the packet's room and the length bytes give what was kept: of 100 bytes
  // 56 go out, with p[6] 56 and p[7] 0.
  std::size_t n = std::min<std::size_t>(data.size(), kPacketSize - 8);
  p[6] = static_cast<std::uint8_t>(n);
  p[7] = static_cast<std::uint8_t>(n >> 8);
  std::copy_n(data.begin(), n, p.begin() + 8);
  return p;
}

void Exchange::Answer(std::uint8_t status, std::span<const std::uint8_t> data,
                      std::uint8_t subStatus) {
  unit_->PostStatus(BuildStatus(status, data, subStatus));
}

void Exchange::AnswerPacket(Packet packet) {
  packet[0] = command_.Seq();
  unit_->PostStatus(packet);
}

void Exchange::SendIn(std::span<const std::uint8_t> bytes, bool secret) {
  if (secret) unit_->bulkInSecret_ = true;
  unit_->bulkIn_.insert(unit_->bulkIn_.end(), bytes.begin(), bytes.end());
}

void Exchange::AnswerWhenRead(std::uint8_t status, std::span<const std::uint8_t> data) {
  Packet p = BuildStatus(status, data, 0);
  // With nothing queued there is no read to wait for, so the status goes out now. Data that
  // belongs before it must therefore be queued with SendIn first.
  if (unit_->bulkIn_.empty())
    unit_->PostStatus(p);
  else
    unit_->afterIn_ = p;
}

void Exchange::ReceiveOut(std::size_t length, OutHandler done, bool secret) {
  if (length == 0) {
    std::vector<std::uint8_t> none;
    done(*this, none);
    return;
  }
  Unit::PendingOut pending;
  pending.command = command_;
  pending.length = length;
  pending.done = std::move(done);
  pending.secret = secret;
  unit_->pendingOut_ = std::move(pending);
}

void Exchange::StartBulk(std::shared_ptr<IBulkPhase> phase) {
  unit_->bulk_ = std::move(phase);
  unit_->bulkCommand_ = command_;
}

void Exchange::NotModelled(std::string what) { unit_->notModelled_ = std::move(what); }

void Exchange::LogStorageWrite(const StorageWrite& write) { unit_->log_.AddStorageWrite(write); }

void Exchange::RecordChipWork(ChipWork work) {
  // A batch that runs for long keeps its latest work.
  std::deque<ChipWork>& record = unit_->chipWork_;
  record.push_back(std::move(work));
  if (record.size() > Unit::kKeptChipWork) record.pop_front();
}

void Exchange::PowerFail() {
  if (unit_->plugged_) unit_->UnplugLocked();
}

}  // namespace fb::sim
