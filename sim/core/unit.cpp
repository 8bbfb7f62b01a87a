#include "sim/core/unit.h"

#include <algorithm>
#include <cstdio>
#include <new>
#include <random>

#include <unistd.h>

#include "protocol/firmware_frames.h"
#include "sim/core/block_file.h"
#include "sim/core/controller_requests.h"
#include "sim/core/firmware_commands.h"

namespace fb::sim {

namespace {

// A state file starts with its generation: "Generation=<count> <random>".
constexpr std::string_view kGenerationKey = "Generation=";
constexpr std::size_t kGenerationLineMax = 64;

std::string GenerationOf(std::string_view text) {
  if (!text.starts_with(kGenerationKey)) return {};
  text.remove_prefix(kGenerationKey.size());
  return std::string(text.substr(0, text.find('\n')));
}

std::uint64_t CountOf(std::string_view generation) {
  std::uint64_t n = 0;
  for (char c : generation) {
    if (c < '0' || c > '9') break;
    n = n * 10 + static_cast<std::uint64_t>(c - '0');
  }
  return n;
}

// The value of a state file's line key=..., or empty.
std::string_view LineValue(std::string_view text, std::string_view key) {
  for (std::size_t at = 0; at < text.size();) {
    std::size_t end = text.find('\n', at);
    std::string_view line = text.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at);
    if (line.size() > key.size() && line.starts_with(key) && line[key.size()] == '=') return line.substr(key.size() + 1);
    if (end == std::string_view::npos) break;
    at = end + 1;
  }
  return {};
}

// A save starts a fresh block file once the one it appends to is this much larger than twice
// what the state names: appends since the last fresh start that no state names any more.
constexpr std::uint64_t kBlockFileSlack = std::uint64_t{32} << 20;

// A file of the folder that the unit's state does not name: a block file other than keep, or
// a temporary of a save that never ended. Only regular files: nothing else is ever made here.
void RemoveLeftovers(const std::filesystem::path& file, std::uint64_t keep) {
  const std::string stem = file.stem().string();
  std::error_code ec;
  for (std::filesystem::directory_iterator it(file.parent_path(), ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    const std::uint64_t tag = BlockFileTagOf(name, stem);
    if ((tag == 0 || tag == keep) && !IsStateTemporaryOf(name, file)) continue;
    std::error_code kindError;
    if (it->symlink_status(kindError).type() == std::filesystem::file_type::regular) ::unlink(it->path().c_str());
  }
}

std::string RandomTag() {
  thread_local std::mt19937_64 random{std::random_device{}()};
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(random()));
  return text;
}

}  // namespace

Unit::Session::Session(const Unit& unit) : unit_(const_cast<Unit&>(unit)), lock_(unit_.mutex_) {
  // Inside a batch the file is locked and read already, and is written at its end.
  if (!unit_.fileLock_ || unit_.batchDepth_ > 0) return;
  unit_.fileLock_->Lock();
  unit_.ReloadIfChanged();
}

void Unit::Session::End() {
  if (!lock_.owns_lock()) return;
  if (unit_.fileLock_ && unit_.batchDepth_ == 0) {
    unit_.SaveIfDirty();
    unit_.fileLock_->Unlock();
  }
  lock_.unlock();
}

Unit::Batch::Batch(Unit& unit) : unit_(unit) {
  std::lock_guard lock(unit_.mutex_);
  if (unit_.batchDepth_++ > 0 || !unit_.fileLock_) return;
  unit_.fileLock_->Lock();
  unit_.ReloadIfChanged();
}

Unit::Batch::~Batch() {
  std::lock_guard lock(unit_.mutex_);
  if (--unit_.batchDepth_ > 0 || !unit_.fileLock_) return;
  unit_.SaveIfDirty();
  unit_.fileLock_->Unlock();
}

Unit::Unit(int id, UnitState state, IClock& clock, std::optional<std::filesystem::path> file)
    : id_(id), clock_(clock), file_(std::move(file)), state_(std::move(state)) {
  if (file_) {
    auto lockPath = *file_;
    lockPath.replace_extension(".lock");
    fileLock_ = std::make_unique<LockFile>(lockPath);
    fileLock_->Lock();
    std::string why;
    bool noMemory = false;
    const StateRead read = ReadBack(&why, &noMemory);
    if (read == StateRead::Refused) {
      // What the folder holds may be all there is of the unit's chip, card and flash: it is left
      // as it is, and the person decides.
      fileLock_->Unlock();
      // Short of memory the file may be sound: trying again with more memory comes first.
      throw StateFolderRefused(noMemory ? StateRefusal::Kind::UnitFileTooLarge : StateRefusal::Kind::UnitFile,
                               why + "; the state folder is left as it is (" +
                                   (noMemory ? "close other programs and try again, or, " : "") +
                                   "to start this programmer afresh, remove " + file_->filename().string() + ")",
                               *file_, std::errc::invalid_argument);
    }
    // A new unit: its file is written now.
    dirty_ = read == StateRead::Missing;
    SaveIfDirty();
    fileLock_->Unlock();
  }
  InstallFixedCommands(*this);
}

bool Unit::Plugged() const {
  Session session(*this);
  return plugged_;
}

std::optional<std::uint64_t> Unit::Open() {
  Session session(*this);
  if (!plugged_ || faults_.failOpen) return std::nullopt;
  return generation_;
}

bool Unit::Tick(std::uint64_t token) {
  if (!plugged_ || token != generation_) return false;
  if (faults_.unplugAtTransfer > 0 && --faults_.unplugAtTransfer == 0) {
    UnplugLocked();
    return false;
  }
  return true;
}

void Unit::UnplugLocked() {
  plugged_ = false;
  ++generation_;
  ClearWire();
}

void Unit::ClearWire() {
  status_.clear();
  bulkIn_.clear();
  bulkInSecret_ = false;
  afterIn_.reset();
  pendingOut_.reset();
  pendingOverride_.reset();
  bulk_.reset();
}

void Unit::Log(int pipe, bool out, int requested, int result, const std::uint8_t* bytes,
               int count, bool masked) {
  if (!log_.Recording()) return;
  TrafficEntry e;
  e.pipe = pipe;
  e.out = out;
  e.requested = requested;
  e.result = result;
  e.masked = masked;
  e.timeMs = clock_.NowMs();
  if (bytes && count > 0)
    e.bytes.assign(bytes, bytes + std::min<std::size_t>(static_cast<std::size_t>(count), TrafficLog::kLoggedBytes));
  log_.Add(std::move(e));
}

int Unit::TimedOut(Session& session, TrafficEntry entry, int timeoutMs) {
  entry.result = kSimTimeout;
  entry.timeMs = clock_.NowMs();
  log_.Add(std::move(entry));
  session.End();
  if (timeoutMs > 0) clock_.SleepMs(static_cast<std::uint32_t>(timeoutMs));
  return kSimTimeout;
}

std::optional<int> Unit::Start(Session& session, TrafficEntry& entry,
                               std::uint64_t token, const void* buffer, bool pipeOk,
                               int timeoutMs) {
  int result = 0;
  if (!Tick(token))
    result = kSimNoDevice;
  else if (faults_.broken || (state_.cpuHeld && entry.pipe != kVendorLog))
    // A held controller runs no firmware: the pipes are dead; its own requests still work.
    return TimedOut(session, entry, timeoutMs);
  else if (entry.requested < 0 || (entry.requested > 0 && !buffer) || !pipeOk)
    result = kSimPipeError;
  else if (!StateKept())
    // Work whose outcome a next session (another program, fusebay-sim) would not find is not
    // done: the programmer fails it, and the unit's file problem says why.
    result = kSimPipeError;
  else
    return std::nullopt;
  entry.result = result;
  entry.timeMs = clock_.NowMs();
  log_.Add(std::move(entry));
  return result;
}

int Unit::Read(std::uint64_t token, int pipe, std::uint8_t* buffer, int length, int timeoutMs) {
  Session session(*this);
  TrafficEntry entry;
  entry.pipe = pipe;
  entry.requested = length;
  bool pipeOk = pipe == kStatusPipe || pipe == kBulkInPipe;
  if (auto end = Start(session, entry, token, buffer, pipeOk, timeoutMs)) return *end;
  if (length == 0) {
    Log(pipe, false, 0, 0, nullptr, 0);
    return 0;
  }
  bool shortRead = faults_.shortReadPipe == pipe;
  bool secret = false;
  int n = 0;
  if (pipe == kStatusPipe) {
    if (status_.empty()) return TimedOut(session, entry, timeoutMs);
    Packet p = status_.front();
    status_.pop_front();
    n = std::min(length, kPacketSize);
    if (shortRead) n = std::min(n, length - 1);
    std::copy_n(p.begin(), n, buffer);
  } else if (bulk_ && bulk_->DataIn()) {
    if (BulkTransferFails()) {
      Log(pipe, false, length, kSimPipeError, nullptr, 0);
      return kSimPipeError;
    }
    Exchange exchange(*this, bulkCommand_);
    int want = shortRead ? length - 1 : length;
    n = static_cast<int>(bulk_->Pull(exchange, std::span(buffer, static_cast<std::size_t>(want))));
    if (n == 0) return TimedOut(session, entry, timeoutMs);
  } else if (faults_.endlessBulkIn) {
    n = shortRead ? length - 1 : length;
    std::fill_n(buffer, n, 0x5A);
  } else {
    if (bulkIn_.empty()) return TimedOut(session, entry, timeoutMs);
    n = static_cast<int>(std::min<std::size_t>(length, bulkIn_.size()));
    if (shortRead) n = std::min(n, length - 1);
    std::copy_n(bulkIn_.begin(), n, buffer);
    bulkIn_.erase(bulkIn_.begin(), bulkIn_.begin() + n);
    secret = bulkInSecret_;
    if (bulkIn_.empty()) bulkInSecret_ = false;
    if (bulkIn_.empty() && afterIn_) {
      Packet p = *afterIn_;
      afterIn_.reset();
      PostStatus(p);
    }
  }
  if (shortRead) faults_.shortReadPipe = -1;
  Log(pipe, false, length, n, buffer, n, secret);
  return n;
}

int Unit::Write(std::uint64_t token, int pipe, const std::uint8_t* buffer, int length,
                int timeoutMs) {
  Session session(*this);
  TrafficEntry entry;
  entry.pipe = pipe;
  entry.out = true;
  entry.requested = length;
  bool pipeOk = pipe == kCommandPipe || pipe == kBulkOutPipe;
  if (auto end = Start(session, entry, token, buffer, pipeOk, timeoutMs)) return *end;
  if (pipe == kCommandPipe) {
    if (length > 8 && engine_ && engine_->CommandParamsAreSecret(state_, buffer[2])) {
      std::vector<std::uint8_t> shown(buffer, buffer + length);
      std::fill(shown.begin() + 8, shown.end(), kMaskByte);
      Log(pipe, true, length, length, shown.data(), length);
    } else {
      Log(pipe, true, length, length, buffer, length);
    }
    // The firmware takes whole packets with the command mark only; anything else is dropped
    // without a status.
    if (length != kPacketSize || buffer[1] != kCommandMark) return length;
    Command command;
    std::copy_n(buffer, std::min(length, kPacketSize), command.raw.begin());
    HandleCommand(command);
  } else if (bulk_ && !bulk_->DataIn()) {
    if (BulkTransferFails()) {
      Log(pipe, true, length, kSimPipeError, nullptr, 0);
      return kSimPipeError;
    }
    Log(pipe, true, length, length, buffer, length);
    Exchange exchange(*this, bulkCommand_);
    bulk_->Push(exchange, std::span(buffer, static_cast<std::size_t>(length)));
  } else {
    bool secret = pendingOut_ && pendingOut_->secret;
    Log(pipe, true, length, length, buffer, length, secret);
    // Data nobody waits for is taken and dropped, as the firmware's FIFO would.
    if (pendingOut_) {
      std::size_t take = std::min<std::size_t>(length, pendingOut_->length - pendingOut_->data.size());
      pendingOut_->data.insert(pendingOut_->data.end(), buffer, buffer + take);
      if (pendingOut_->data.size() == pendingOut_->length) {
        PendingOut done = std::move(*pendingOut_);
        pendingOut_.reset();
        Exchange exchange(*this, done.command);
        done.done(exchange, done.data);
      }
    }
  }
  return length;
}

int Unit::VendorRequest(std::uint64_t token, int request, int value, int index, bool out,
                        int length, std::uint8_t* buffer, int timeoutMs) {
  Session session(*this);
  TrafficEntry entry;
  entry.pipe = kVendorLog;
  entry.out = out;
  entry.requested = length;
  entry.request = request;
  entry.value = value;
  entry.index = index;
  if (auto end = Start(session, entry, token, buffer, true, timeoutMs)) return *end;
  const std::size_t address = static_cast<std::size_t>(value) & 0xFFFF;
  int result = length;
  if (request == 0xA0 && address == 0xE000) {
    Abort();
  } else if (request == frames::kEepromRequest) {
    // The boot EEPROM is storage: its faults fire there (storage_commands.cpp).
    Exchange exchange(*this, Command{});
    result = VendorRequestFails(faults_.vendorFailure, request, value)
                 ? kSimPipeError
                 : ServeEepromRequest(exchange, out, address, std::span(buffer, static_cast<std::size_t>(length)));
  } else {
    // The controller's own requests: CPU control, RAM (controller_requests.cpp).
    bool changed = false;
    result = ServeControllerRequest(state_, faults_, request, value, out, length, buffer, changed);
    if (changed) dirty_ = true;
  }
  entry.result = result;
  if (result > 0) entry.bytes.assign(buffer, buffer + result);
  entry.timeMs = clock_.NowMs();
  log_.Add(std::move(entry));
  return result;
}

void Unit::Abort() {
  // The host stops a transfer: drop what is in flight and confirm once.
  std::optional<std::uint8_t> seq;
  if (pendingOut_) seq = pendingOut_->command.Seq();
  if (afterIn_) seq = (*afterIn_)[0];
  pendingOut_.reset();
  afterIn_.reset();
  bulkIn_.clear();
  if (bulk_) {
    Exchange exchange(*this, bulkCommand_);
    if (bulk_->Abort(exchange)) seq = bulkCommand_.Seq();
    bulk_.reset();
  }
  if (seq) {
    Command c;
    c.raw[0] = *seq;
    Exchange(*this, c).Answer(kStatusDone);
  }
}

bool Unit::BulkTransferFails() {
  BulkFailure& f = faults_.bulkFailure;
  if (f.atTransfer <= 0) return false;
  int n = ++f.seen;
  return n >= f.atTransfer && (f.times < 0 || n < f.atTransfer + f.times);
}

void Unit::ReConnect(std::uint64_t token) {
  Session session(*this);
  if (!plugged_ || token != generation_) return;
  ClearWire();
  if (state_.bootMode && RunsOwnProgram(state_)) state_.bootMode = false;
  state_.algorithmPresent = false;
  dirty_ = true;
}

void Unit::HandleCommand(const Command& command) {
  if (command.Code() == kResyncCommand) status_.clear();
  // A new command abandons a data phase that was left half done.
  pendingOut_.reset();
  afterIn_.reset();
  bulk_.reset();
  pendingOverride_.reset();
  dropAnswer_ = false;
  notModelled_.clear();
  Exchange exchange(*this, command);

  LostStatus& lost = faults_.lostStatus;
  if (lost.count > 0 && (lost.code < 0 || lost.code == command.Code())) {
    if (lost.skip > 0) {
      --lost.skip;
    } else {
      --lost.count;
      dropAnswer_ = true;
    }
  }

  StatusOverride& o = faults_.override;
  if (o.count > 0 && (o.code < 0 || o.code == command.Code())) {
    --o.count;
    if (o.status != kStatusDone && o.status != kStatusAccepted) {
      exchange.Answer(o.status);  // refused: nothing is done
      return;
    }
    pendingOverride_ = o.status;
  }

  if (command.IsFrameCarrier()) {
    bool secret = engine_ && engine_->FrameIsSecret(state_, command.Code());
    exchange.ReceiveOut(command.ParamU16(0),
                        [this](Exchange& ex, std::vector<std::uint8_t>& frame) {
                          FrameArrived(ex, frame);
                        },
                        secret);
    return;
  }
  auto it = handlers_.find(command.Code());
  if (it != handlers_.end())
    it->second(exchange);
  else if (engine_)
    engine_->HandleCommand(exchange);
  else
    exchange.Answer(kStatusRefused);
}

void Unit::FrameArrived(Exchange& exchange, std::vector<std::uint8_t>& frame) {
  FrameReply reply;
  bool wellFormed = frame.size() >= 5 && frame[0] == kFrameMark &&
                    static_cast<std::size_t>(frame[2] | frame[3] << 8) + 4 == frame.size();
  if (wellFormed && engine_) reply = engine_->HandleFrame(exchange, frame);
  std::size_t length = reply.data.size() + 1;
  std::vector<std::uint8_t> bytes{kFrameMark, reply.status, static_cast<std::uint8_t>(length),
                                  static_cast<std::uint8_t>(length >> 8)};
  bytes.insert(bytes.end(), reply.data.begin(), reply.data.end());
  std::uint8_t check = 0;
  for (std::uint8_t b : bytes) check ^= b;
  bytes.push_back(check);
  exchange.SendIn(bytes);
  std::uint8_t size[2] = {static_cast<std::uint8_t>(bytes.size()),
                          static_cast<std::uint8_t>(bytes.size() >> 8)};
  exchange.Answer(kStatusDone, size);
}

void Unit::PostStatus(Packet packet) {
  if (faults_.dropStatus > 0) {
    --faults_.dropStatus;
    return;
  }
  if (dropAnswer_) {
    dropAnswer_ = false;
    return;
  }
  if (pendingOverride_) {
    packet[2] = *pendingOverride_;
    pendingOverride_.reset();
  }
  for (; faults_.staleBeforeNextStatus > 0; --faults_.staleBeforeNextStatus) {
    Packet stale = packet;
    stale[0] = static_cast<std::uint8_t>(packet[0] - 1);
    stale[2] = kStatusDone;
    status_.push_back(stale);
  }
  status_.push_back(packet);
}

void Unit::Unplug() {
  Session session(*this);
  if (plugged_) UnplugLocked();
}

void Unit::Replug() {
  Session session(*this);
  if (plugged_) return;
  plugged_ = true;
  faults_ = Faults{};
  state_.PowerCycle();
  dirty_ = true;
}

void Unit::ArmFaults(const std::function<void(Faults&)>& arm) {
  Session session(*this);
  arm(faults_);
}

Faults Unit::CurrentFaults() const {
  Session session(*this);
  return faults_;
}

UnitState Unit::State() const {
  Session session(*this);
  return state_;
}

void Unit::ViewState(const std::function<void(const UnitState&)>& view) const {
  Session session(*this);
  view(state_);
}

void Unit::UpdateState(const std::function<void(UnitState&)>& update) {
  Session session(*this);
  update(state_);
  dirty_ = true;
}

std::vector<Packet> Unit::Commands() const {
  std::vector<Packet> out;
  for (const auto& e : log_.Entries(kCommandPipe)) {
    if (e.result <= 0) continue;
    Packet p{};
    std::copy_n(e.bytes.begin(), std::min<std::size_t>(e.bytes.size(), kPacketSize), p.begin());
    out.push_back(p);
  }
  return out;
}

void Unit::SetCommandHandler(std::uint8_t code, CommandHandler handler) {
  std::lock_guard lock(mutex_);
  handlers_[code] = std::move(handler);
}

void Unit::SetChipEngine(std::shared_ptr<IChipEngine> engine) {
  std::lock_guard lock(mutex_);
  engine_ = std::move(engine);
}

std::string Unit::FileProblem() const {
  std::lock_guard lock(mutex_);
  return fileProblem_;
}

std::string Unit::NotModelled() const {
  std::lock_guard lock(mutex_);
  return notModelled_;
}

std::vector<ChipWork> Unit::ChipWorkDone() const {
  std::lock_guard lock(mutex_);
  return {chipWork_.begin(), chipWork_.end()};
}

void Unit::ClearChipWork() {
  std::lock_guard lock(mutex_);
  chipWork_.clear();
}

void Unit::ReloadIfChanged() {
  if (!file_) return;
  std::string head;
  if (ReadStateHead(*file_, kGenerationLineMax, head) != StateRead::Ok) return;
  if (GenerationOf(head) == fileGeneration_) return;
  std::string why;
  if (ReadBack(&why) == StateRead::Refused) ReportFileProblem(why + "; the state read before is kept");
}

StateRead Unit::ReadBack(std::string* why, bool* noMemory) {
  // The load's edge: a file that asks for more memory than there is is refused like any other.
  try {
    std::string text;
    const StateRead read =
        ReadStateText(*file_, text, why, StateLines(kStateBounds.lines, kLongestStateLine, IsUnitFileKey));
    if (read != StateRead::Ok) return read;
    return Adopt(text, why) ? StateRead::Ok : StateRead::Refused;
  } catch (const std::bad_alloc&) {
    *why = file_->string() + ": cannot be read back: there is not enough memory for what it names";
    if (noMemory) *noMemory = true;
    return StateRead::Refused;
  }
}

bool Unit::Adopt(std::string_view text, std::string* why) {
  const std::uint64_t tag = ParseBlockTag(LineValue(text, kBlockFileKey));
  BlockFileReader blocks(file_->parent_path(), file_->stem().string(), tag);
  std::string bound;
  std::optional<UnitRecord> record = LoadUnitRecord(text, blocks, &bound);
  if (!record) {
    if (!blocks.Problem().empty())
      *why = blocks.Problem();
    else
      *why = file_->string() + (bound.empty() ? ": not a state file" : ": " + bound);
    return false;
  }
  blockTag_ = tag;
  state_ = std::move(record->state);
  faults_ = record->faults;
  if (plugged_ && !record->plugged) UnplugLocked();
  plugged_ = record->plugged;
  savedFaults_ = faults_;
  savedPlugged_ = plugged_;
  fileGeneration_ = GenerationOf(text);
  fileCount_ = CountOf(fileGeneration_);
  dirty_ = false;
  return true;
}

bool Unit::StateKept() {
  if (unsaved_) SaveIfDirty();
  return !unsaved_;
}

void Unit::SaveIfDirty() {
  if (!file_) {
    dirty_ = false;
    return;
  }
  if (!dirty_ && faults_ == savedFaults_ && plugged_ == savedPlugged_) {
    unsaved_ = false;
    return;
  }
  std::string error;
  bool saved = false, noMemory = false;
  // Called as a call ends, from destructors too: a save that cannot get its memory is a save
  // that failed, never an exception, also when saying so cannot get its memory either.
  try {
    saved = Save(blockTag_, &error);
  } catch (const std::bad_alloc&) {
    noMemory = true;
  }
  unsaved_ = !saved;
  if (!saved) {
    // Kept as changed: the next save tries again.
    try {
      ReportFileProblem(noMemory ? file_->string() + ": cannot be saved: there is not enough memory" : error);
    } catch (const std::bad_alloc&) {
    }
    return;
  }
  savedFaults_ = faults_;
  savedPlugged_ = plugged_;
  dirty_ = false;
  fileProblem_.clear();
  // Blocks appended since the file was started that no state names any more: the state moves
  // to a fresh file (when that fails, the next save appends to the one it has).
  if (blockFileBytes_ > 2 * blockNamedBytes_ + kBlockFileSlack) {
    try {
      (void)Save(0, &error);
    } catch (const std::bad_alloc&) {
    }
  }
}

bool Unit::Save(std::uint64_t tag, std::string* error) {
  // Never a state the next load refuses: it stays as it was saved last.
  if (std::string problem = StateBoundProblem(state_); !problem.empty()) {
    *error = file_->string() + ": " + problem;
    return false;
  }
  const std::filesystem::path folder = file_->parent_path();
  const std::string stem = file_->stem().string();
  BlockFileWriter blocks(folder, stem, tag);
  // Written beside and renamed, so another program never reads half a file; the blocks it names
  // are in the block file before it.
  std::string generation = std::to_string(fileCount_ + 1) + " " + RandomTag();
  std::string text = std::string(kGenerationKey) + generation + "\n" +
                     SaveUnitRecord(state_, faults_, plugged_, blocks);
  if (!blocks.Finish(error)) return false;
  if (blocks.Tag()) text += std::string(kBlockFileKey) + "=" + BlockTagText(blocks.Tag()) + "\n";
  if (!WriteStateText(*file_, text, error)) {
    blocks.Abandon();
    return false;
  }
  // Under the lock no other save is under way: a block file the state does not name (the one it
  // named before, or one a program that died while saving left) and a temporary of a save that
  // never ended go.
  RemoveLeftovers(*file_, blocks.Tag());
  blockTag_ = blocks.Tag();
  blockFileBytes_ = blocks.FileBytes();
  blockNamedBytes_ = blocks.NamedBytes();
  fileGeneration_ = std::move(generation);
  ++fileCount_;
  return true;
}

void Unit::ReportFileProblem(std::string problem) {
  if (problem == fileProblem_) return;
  fileProblem_ = std::move(problem);
  std::fprintf(stderr, "simulated programmer: %s\n", fileProblem_.c_str());
}

}  // namespace fb::sim
