// The fixed query table and the buzzer.

#include <vector>

#include "fusebay/link/basic_comm.h"

namespace fb {

namespace {

constexpr int kQueryTimeoutMs = 2000;
constexpr int kOvercurrentRow = 10;
constexpr int kOvercurrentWaitMs = 10;
constexpr int kBuzzerRow = 4;

struct QueryRow {
  std::vector<std::uint8_t> bytes;  // from byte 0; the sequence byte is set when sent
  int sent;
};

const std::vector<QueryRow>& QueryTable() {
  static const std::vector<QueryRow> rows = {
      {{0x00, 0x68, 0x21, 0x00, 0x00, 0x00, 0x02, 0x00, 0x01, 0x04}, 10},  // light: ended
      {{0x00, 0x68, 0x21, 0x00, 0x00, 0x00, 0x02, 0x00, 0x01, 0x01}, 10},  // light: running
      {{0x00, 0x68, 0x21, 0x00, 0x00, 0x00, 0x02, 0x00, 0x01, 0x02}, 10},  // light: failed
      {{0x00, 0x68, 0x21, 0x00, 0x00, 0x00, 0x02, 0x00, 0x01, 0x00}, 10},  // light: value 0
      {{0x00, 0x68, 0x21, 0x00, 0x00, 0x00, 0x03, 0x00, 0x02, 0x00}, 10},  // buzzer header
      {{0x00, 0x68, 0x21, 0x00, 0x00, 0x00, 0x02, 0x00, 0x03, 0x01}, 10},  // control 3
      {{0x00, 0x68, 0x27, 0x00, 0x00, 0x00, 0x01, 0x00, 0x04}, 9},         // model name
      {{}, -1},
      {{}, -1},
      {{0x00, 0x68, 0x27, 0x00, 0x00, 0x00, 0x01, 0x00, 0x02}, 9},  // algorithm present
      {{0x00, 0x68, 0x27, 0x00, 0x00, 0x00, 0x01, 0x00, 0x01}, 9},  // over-current
      {{0x00, 0x68, 0x28, 0x00, 0x00, 0x00, 0x01, 0x00, 0xFF}, 9},  // pin levels FF
      {{0x00, 0x68, 0x28, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00}, 9},  // pin levels 00
      {{0x00, 0x68, 0x2E, 0x01, 0x03, 0x00, 0x09, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
        0x00, 0x01},
       16},  // algorithm code header
      {{0x00, 0x68, 0x2D, 0x01, 0x03, 0x00, 0x08, 0x00, 0x00, 0x00, 0x00, 0x00}, 12},  // block load
      {{0x00, 0x68, 0x2B, 0x00, 0x00, 0x00, 0x01, 0x00, 0x01}, 9},  // storage card
  };
  return rows;
}

}  // namespace

int CBasicComm::BuildQuery(int index, tgCommandPacket& packet) {
  const auto& rows = QueryTable();
  if (index < 0 || index >= static_cast<int>(rows.size()) || rows[index].sent < 0) return -1;
  const QueryRow& row = rows[static_cast<std::size_t>(index)];
  std::copy(row.bytes.begin(), row.bytes.end(), packet.begin());
  if (index == kOvercurrentRow) app_.clock->SleepMs(kOvercurrentWaitMs);
  return row.sent;
}

ErrorCode CBasicComm::Query(int index, tgStatusPacket& reply) {
  tgCommandPacket packet{};
  int sent = BuildQuery(index, packet);
  // A row that does not exist is not sent as an empty packet.
  if (sent < 0) return ec::BadRequest;
  auto lock = LockLink();
  ErrorCode r = Transact(DeviceIndex(), packet, reply, sent, kQueryTimeoutMs);
  if (r == ec::Communication) return r;
  return reply[2] == link::kStatusDone ? ec::Ok : ec::NotAcknowledged;
}

bool CBasicComm::Buzz(int a, int b) { return SoundBuzzer(a, b) == ec::Ok; }

ErrorCode CBasicComm::SoundBuzzer(int a, int b) {
  tgCommandPacket packet{};
  int sent = BuildQuery(kBuzzerRow, packet);
  packet[9] = static_cast<std::uint8_t>(a);
  packet[10] = static_cast<std::uint8_t>(b);
  tgStatusPacket status{};
  auto lock = LockLink();
  return Transact(DeviceIndex(), packet, status, sent, 1000);
}

}  // namespace fb
