// Chip set-up: the chip's parameters, the algorithm download with its parameter block, and the
// bit-stream files of the pin test.

#include <algorithm>
#include <fstream>

#include "fusebay/link/basic_comm.h"
#include "fusebay/link/catalog_reader.h"

namespace fb {

namespace {

constexpr int kAlgorithmPresentRow = 9;
constexpr int kCodeHeaderRow = 13;
constexpr int kBlockLoadRow = 14;
constexpr int kCodeFilled = 17;
constexpr int kBlockFilled = 12;
constexpr int kCodeStatusMs = 2000;
constexpr int kBlockStatusMs = 1000;
constexpr int kPowerOffAfterCodeMs = 300;
constexpr std::uint8_t kPresentMark8 = 0xDE;
constexpr std::uint8_t kPresentMark9 = 0xC0;
// The block load announces its length in two bytes.
constexpr std::uintmax_t kMaxBlockFile = 0xFFFF;

// Command 0x2D or 0x2E from its query row with the data length in parameter bytes 0 and 1.
tgCommandPacket LoadCommand(CBasicComm& comm, int row, std::size_t length) {
  tgCommandPacket packet{};
  comm.BuildQuery(row, packet);
  packet[8] = static_cast<std::uint8_t>(length);
  packet[9] = static_cast<std::uint8_t>(length >> 8);
  return packet;
}

}  // namespace

tgRangeType MakeZoneRange(const CBasicInfo& chip, int zone, int start, int length) {
  tgRangeType r;
  if (zone < 0 || zone >= kZoneCount) return r;
  const tgZoneInfo& z = chip.Zone[static_cast<std::size_t>(zone)];
  r.Present = z.Present;
  r.InitMaskValue = z.InitMaskValue;
  r.WordMode = z.WordMode;
  r.WordCount = z.WordCount;
  r.Option = z.Option;
  r.Begin = zone == 0 ? start : z.Begin;
  r.End = zone == 0 ? start + length : z.End;
  const auto read = static_cast<std::size_t>(kOpRead0 + 2 * zone);
  const auto program = static_cast<std::size_t>(kOpProgram0 + 2 * zone);
  r.ReadOpcode = chip.Opcode[read];
  r.ProgramOpcode = chip.Opcode[program];
  r.ReadTimeout = chip.Timeout[read];
  r.ProgramTimeout = chip.Timeout[program];
  return r;
}

void CBasicComm::LoadChipParameters() {
  const CBasicInfo& chip = Chip();
  SetAddressWidth(chip.AddressWidth);
  SetPowerOnOpcode(chip.Opcode[kOpPowerOn]);
  SetPowerOffOpcode(chip.Opcode[kOpPowerOff]);
  SetPowerOnTimeout(chip.Timeout[kOpPowerOn]);
  SetPowerOffTimeout(chip.Timeout[kOpPowerOff]);
  SetReadBlockSize(chip.ReadBlockSize);
  SetWriteBlockSize(chip.WriteBlockSize);
  choice_ = ProtocolChoice::For(chip);
  // What the programmer holds was downloaded for another record.
  if (heldAlgorithm_ && (heldAlgorithm_->named || heldAlgorithm_->file != chip.AlgorithmFile)) codeStale_ = true;
}

bool CBasicComm::SetUpStale() const {
  return codeStale_ || (paramsStale_ && app_.options->ModelFlags.CanParamBlock);
}

ErrorCode CBasicComm::AskAlgorithmPresent(bool& present) {
  tgStatusPacket reply{};
  ErrorCode r = Query(kAlgorithmPresentRow, reply);
  if (r == ec::Communication) r = Query(kAlgorithmPresentRow, reply);
  // The programmer tells that it holds an algorithm, not whose.
  present = !r && (reply[8] == kPresentMark8 || reply[9] == kPresentMark9);
  return r;
}

ErrorCode CBasicComm::EnsureAlgorithm() {
  bool present = false;
  if (ErrorCode r = AskAlgorithmPresent(present)) return r;
  if (present && !SetUpStale()) return ec::Ok;
  return LoadAlgorithm(true, true, ModelCode() != kModelTinyvar, std::string());
}

ErrorCode CBasicComm::EnsureToolAlgorithm(const std::string& fileName) {
  bool present = false;
  if (ErrorCode r = AskAlgorithmPresent(present)) return r;
  const bool ours = heldAlgorithm_ && heldAlgorithm_->named && heldAlgorithm_->file == fileName && !codeStale_;
  if (present && ours) return ec::Ok;
  return LoadAlgorithm(true, true, false, fileName);
}

ErrorCode CBasicComm::LoadAlgorithm(bool sendCode, bool sendParamBlock, bool sendPowerPins,
                                    const std::string& fileName) {
  // Also called inside a run (the batch's reload, a power-on's download): keeps a cancel.
  if (ErrorCode r = transport_.Resync()) return r;
  bool r5 = ModelCode() == kModelR5 || ModelCode() == kModelR5 + 1;
  if (app_.options->ChipOptions.NANDFLASH && r5 && !reselectingChip_) {
    // The chip selection loads the NAND chip again with its programming range and downloads its
    // algorithm through a nested call, which goes straight to the download. Its result is the
    // result here; when the host sent nothing, the algorithm is sent directly.
    reselectingChip_ = true;
    reselectLoad_.reset();
    app_.host->SelectChip(Chip().Maker, Chip().ChipName);
    reselectingChip_ = false;
    if (reselectLoad_) return *reselectLoad_;
  }
  ErrorCode r = SendAlgorithm(fileName, sendCode, sendParamBlock, sendPowerPins);
  if (reselectingChip_) reselectLoad_ = r;
  return r;
}

ErrorCode CBasicComm::SendAlgorithm(const std::string& fileName, bool sendCode, bool sendParamBlock,
                                    bool sendPowerPins) {
  if (ErrorCode r = DownloadAlgorithm(fileName, sendCode)) return r;
  if (sendParamBlock && app_.options->ModelFlags.CanParamBlock) {
    if (ErrorCode r = SendParameterBlock(ParamBlock())) return r;
  }
  return sendPowerPins ? SendPowerPins() : ec::Ok;
}

ErrorCode CBasicComm::DownloadAlgorithm(const std::string& fileName, bool sendCode) {
  std::string file;
  const std::string& name = fileName.empty() ? Chip().AlgorithmFile : fileName;
  if (ErrorCode e = ReadAlgorithmFileBytes(app_, name, file)) return e;
  // The whole file is checked before anything is sent.
  std::string_view code, params;
  if (ReadAlgorithmBlocks(file, code, params)) return ec::AlgorithmInvalid;
  const bool hasCode = code.data() != nullptr;
  const bool hasParams = params.data() != nullptr;

  if (hasCode && sendCode) {
    auto lock = LockLink();
    // Until the whole code is in, the programmer holds no chip's algorithm.
    codeStale_ = true;
    heldAlgorithm_.reset();
    tgCommandPacket packet = LoadCommand(*this, kCodeHeaderRow, code.size());
    tgStatusPacket status{};
    auto bytes = std::span(reinterpret_cast<const std::uint8_t*>(code.data()), code.size());
    if (ErrorCode r = TransactWrite(DeviceIndex(), packet, bytes, status, kCodeFilled, kCodeStatusMs))
      return r;
    // The new code starts with the chip unpowered; give the power-off time to settle.
    int keep = PowerOffTimeout();
    SetPowerOffTimeout(std::max(PowerOffTimeout(), kPowerOffAfterCodeMs));
    ErrorCode off = PowerOff(true);
    SetPowerOffTimeout(keep);
    if (off) return off;
    codeStale_ = false;
    heldAlgorithm_ = HeldAlgorithm{name, !fileName.empty()};
  }
  if (hasParams) {
    ParamBlockBytes block{};
    std::copy(params.begin(), params.end(), block.begin());
    SetParamBlock(block);
  }
  return ec::Ok;
}

bool CBasicComm::ReadAlgorithmFile(const std::string& fileName,
                                   std::array<std::uint8_t, kAlgorithmCodeSize>& code,
                                   std::array<std::uint8_t, kParamBlockSize>& params,
                                   int& codeLength) {
  code.fill(0);
  params.fill(0);
  codeLength = 0;
  std::string file;
  if (ReadAlgorithmFileBytes(app_, fileName, file)) return false;
  std::string_view codeBlock, paramBlock;
  if (ReadAlgorithmBlocks(file, codeBlock, paramBlock)) return false;
  std::copy(codeBlock.begin(), codeBlock.end(), code.begin());
  std::copy(paramBlock.begin(), paramBlock.end(), params.begin());
  codeLength = static_cast<int>(codeBlock.size());
  return true;
}

ErrorCode CBasicComm::SendParameterBlock(const std::array<std::uint8_t, kParamBlockSize>& block) {
  auto lock = LockLink();
  tgCommandPacket packet = LoadCommand(*this, kBlockLoadRow, kParamBlockSent);
  tgStatusPacket status{};
  paramsStale_ = true;
  const ErrorCode r = TransactWrite(DeviceIndex(), packet, std::span(block).first(kParamBlockSent), status,
                                    kBlockFilled, kBlockStatusMs);
  if (!r) paramsStale_ = false;
  return r;
}

ErrorCode CBasicComm::LoadBlockFile(const std::filesystem::path& path) {
  std::error_code error;
  if (!std::filesystem::is_regular_file(path, error)) return ec::FileMissing;
  std::uintmax_t size = std::filesystem::file_size(path, error);
  if (error) return ec::FileMissing;
  // A longer stream cannot be announced; sending it with a wrapped length would leave the
  // programmer out of step.
  if (size > kMaxBlockFile) return ec::BadRequest;
  std::vector<std::uint8_t> bytes(size);
  std::ifstream in(path, std::ios::binary);
  if (!in || (size > 0 && !in.read(reinterpret_cast<char*>(bytes.data()),
                                   static_cast<std::streamsize>(size))))
    return ec::FileMissing;
  auto lock = LockLink();
  tgCommandPacket packet = LoadCommand(*this, kBlockLoadRow, bytes.size());
  tgStatusPacket status{};
  // The stream takes the place of the chip's parameter block.
  paramsStale_ = true;
  return TransactWrite(DeviceIndex(), packet, bytes, status, kBlockFilled, kBlockStatusMs);
}

}  // namespace fb
