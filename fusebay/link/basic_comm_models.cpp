// Model detection, the per-model set-up and opening the programmer.

#include <algorithm>
#include <cstring>
#include <optional>

#include "fusebay/link/basic_comm.h"
#include "protocol/wirebus_protocol.h"

namespace fb {

namespace {

constexpr int kModelNameRow = 6;
constexpr std::size_t kNameCompare = 14;
constexpr int kSerialQueryMs = 2000;


struct ModelSetup {
  const char* name;
  const char* binFolder;
  const char* libFolder;
  bool batch, overcurrent, paramBlock, powerPinBlock, offline, overcurrentTextAlt;
};

const ModelSetup& SetupFor(std::uint8_t code) {
  static const ModelSetup k3300U{"Briskcut 3300U", "Bin\\B3K\\", "Lib\\B3K\\", 1, 1, 1, 1, 1, 0};
  static const ModelSetup kR8{"Briskcut R8", "Bin\\B3K\\", "Lib\\R8\\", 1, 1, 1, 1, 0, 0};
  static const ModelSetup kR5{"Briskcut R5", "Bin\\B3K\\", "Lib\\R5\\", 1, 1, 1, 1, 0, 0};
  static const ModelSetup kTiny{"Tinyvar", "Bin\\Tiny\\", "Lib\\Tiny\\", 0, 0, 0, 0, 0, 0};
  static const ModelSetup kV6600{"Briskcut V6600", "Bin\\B3K\\", "Lib\\B3K\\", 1, 1, 1, 1, 1, 0};
  static const ModelSetup kOther{"Unknown ", "Bin\\B3K\\", "Lib\\B3K\\", 0, 0, 0, 0, 1, 1};
  switch (code) {
    case kModel3300U: return k3300U;
    case kModelR8: case kModelR8 + 1: return kR8;
    case kModelR5: case kModelR5 + 1: return kR5;
    case kModelTinyvar: return kTiny;
    case kModelV6600: return kV6600;
    default: return kOther;
  }
}

// The name GetProgrammerName reports; null for a code without one.
const char* ProgrammerName(std::uint8_t code) {
  switch (code) {
    case kModel3300U: return "Briskcut 3300U";
    case kModelR8: case kModelR8 + 1: return "Briskcut R8";
    case kModelR5: case kModelR5 + 1: return "Briskcut R5";
    case kModelTinyvar: return "Tinyvar";
    case kModelV6600: return "Briskcut V6600";
    case kModelNone: return "Unknown";
    default: return nullptr;
  }
}

}  // namespace

void CBasicComm::SetupModelFolders() {
  const ModelSetup& m = SetupFor(ModelCode());
  FoldersGroup& folders = app_.options->Folders;
  folders.ModelName = m.name;
  folders.BinFolder = m.binFolder;
  folders.LibFolder = m.libFolder;
  ModelFlagsGroup& flags = app_.options->ModelFlags;
  flags.CanBatch = m.batch;
  flags.AutoProgramMenu = false;
  flags.CanOvercurrent = m.overcurrent;
  flags.CanParamBlock = m.paramBlock;
  flags.CanPowerPinBlock = m.powerPinBlock;
  flags.CanOffline = m.offline;
  flags.OvercurrentTextAlt = m.overcurrentTextAlt;
  SetSocketPins(kSocketPins);
  app_.host->ShowLogicTestMenu(true);
}

ErrorCode CBasicComm::DetectModel() {
  auto lock = LockLink();
  if (ErrorCode r = transport_.Resync()) return r;
  tgStatusPacket reply{};
  if (ErrorCode r = Query(kModelNameRow, reply)) return r;

  // Byte 6 counts the name and one byte more; the name cannot run past the packet.
  std::size_t length = reply[6] > 0 ? reply[6] - 1u : 0u;
  length = std::min(length, reply.size() - 8);
  char key[kNameCompare] = {};
  std::memcpy(key, reply.data() + 8, std::min(length, kNameCompare));
  // Programmers report the family word in either letter case.
  if (std::memcmp(key, "BRISKCUT", 8) == 0) std::memcpy(key, "Briskcut", 8);
  auto is = [&](const char* name) { return std::memcmp(key, name, kNameCompare) == 0; };

  if (is("Briskcut 3300U")) {
    SetModelCode(kModel3300U);
    CheckFirmwareVersion();
  } else if (is("Briskcut R8 BV")) {
    LoadControllerImageXE();
    SetModelCode(kModelR8);
  } else if (is("Briskcut R8 CV")) {
    SetModelCode(kModelR8);
  } else if (is("Briskcut R5 BV")) {
    LoadControllerImageXF();
    SetModelCode(kModelR5);
  } else if (is("Briskcut R5 CV")) {
    SetModelCode(kModelR5);
  } else if (is("Briskcut V6600")) {
    SetModelCode(kModelV6600);
  } else if (std::memcmp(key, "Tinyvar", 7) == 0) {
    SetModelCode(kModelTinyvar);
  }
  return ec::Ok;
}

bool CBasicComm::GetProgrammerName(std::string& name) {
  if (DetectModel() != ec::Ok) {
    name = "Unknown";
    return false;
  }
  if (const char* known = ProgrammerName(ModelCode())) name = known;
  return true;
}

std::string CBasicComm::ReadSerialNumber() {
  auto lock = LockLink();
  // Asked of a programmer being opened: a failed exchange here opens nothing again.
  readingSerial_ = true;
  const ErrorCode synced = transport_.Resync();
  readingSerial_ = false;
  if (synced != ec::Ok) return {};
  // The identification text the offline manager lists units by.
  const wirebus::UndocumentedFrame& f = wirebus::FrameOf(wirebus::Undocumented::UnitText);
  tgCommandPacket packet = frames::SubCommand(f.code, f.sub);
  tgStatusPacket reply{};
  if (Transact(DeviceIndex(), packet, reply, 9, kSerialQueryMs) != ec::Ok || reply[2] != link::kStatusDone)
    return {};
  // Byte 6 counts the text and the zero that ends it.
  std::size_t length = reply[6] > 0 ? reply[6] - 1u : 0u;
  length = std::min(length, reply.size() - 8);
  std::string text(reinterpret_cast<const char*>(reply.data() + 8), length);
  return text.substr(0, text.find('\0'));
}

int CBasicComm::FindBySerial(int limit) {
  if (claimedSerial_.empty()) return -1;
  for (int k = 0; k < limit; ++k) {
    if (Link().HeldBy(k) || !(Link().OpenDevice(k) & 0xFF)) continue;
    if (ReadSerialNumber() == claimedSerial_) {
      claimedKey_ = Link().DeviceKey(k);
      return k;
    }
    Link().CloseDevice(k);
  }
  return -1;
}

int CBasicComm::ClaimDevice(int count, ProgrammerChoice choice) {
  int limit = std::min(count, linkvane::kMaxDevices);
  const bool hadOne = !claimedKey_.empty();
  if (hadOne) {
    // Keep the programmer we had while it is there.
    for (int k = 0; k < limit; ++k) {
      if (Link().DeviceKey(k) != claimedKey_) continue;
      if (Link().OpenDevice(k) & 0xFF) return k;
      // Another program has it for now (Vaultdesk storing a project): wait for it rather than
      // take a programmer the user did not choose.
      busyHolder_ = Link().HeldBy(k);
      return -1;
    }
    Link().Destroy();
    // Plugged in at another place, it is still ours.
    if (int k = FindBySerial(limit); k >= 0) return k;
    if (choice == ProgrammerChoice::Keep) {
      // Gone: another programmer is not taken in its place, and the user hears why.
      programmerGone_ = true;
      return -1;
    }
    claimedKey_.clear();
    claimedSerial_.clear();
  }
  // The first one no other instance holds.
  std::optional<std::string> holder;
  for (int k = 0; k < limit; ++k) {
    if (Link().OpenDevice(k) & 0xFF) {
      claimedKey_ = Link().DeviceKey(k);
      return k;
    }
    if (!holder) holder = Link().HeldBy(k);
  }
  // Ours went away: that is what the caller hears, not who holds the others.
  if (!hadOne) busyHolder_ = holder;
  return -1;
}

bool CBasicComm::OpenProgrammer(ProgrammerChoice choice) {
  auto lock = LockLink();
  SetupModelFolders();
  SetDeviceIndex(0);
  openedDevice_ = -1;
  busyHolder_.reset();
  programmerGone_ = false;
  const std::string serialBefore = claimedSerial_;
  int count = Link().DeviceCount();
  if (count <= 0) return false;
  int device = ClaimDevice(count, choice);
  // Gone: the light stays red, whatever the programmers asked who they are answered.
  if (programmerGone_) app_.host->SetLinkStatus(false);
  if (device < 0) {
    // Held by another program, or gone: the next command asks for it again.
    if (busyHolder_ || programmerGone_) transport_.SetReopenBeforeNextCommand(true);
    return false;
  }
  // The exchanges below go to the programmer just opened.
  transport_.SetReopenBeforeNextCommand(false);
  // Another programmer may sit where ours was: the serial number tells, before anything is
  // sent to it that would change it.
  const std::string serial = ReadSerialNumber();
  if (!claimedSerial_.empty() && !serial.empty() && serial != claimedSerial_ && choice == ProgrammerChoice::Keep) {
    Link().Destroy();
    programmerGone_ = true;
    app_.host->SetLinkStatus(false);
    transport_.SetReopenBeforeNextCommand(true);
    return false;
  }
  if (!serial.empty()) claimedSerial_ = serial;

  std::string name;
  bool open = GetProgrammerName(name);
  SetupModelFolders();
  if (!open) {
    Link().Destroy();
    return false;
  }
  // Several V6600 instances run side by side: the caption tells them apart.
  if (ModelCode() == kModelV6600)
    app_.options->Folders.ModelName += ":" + std::to_string(linkvane::kMaxDevices - device);
  app_.host->ShowModelName(app_.options->Folders.ModelName);
  app_.host->ShowProgrammerSerial(claimedSerial_, !serialBefore.empty() && serialBefore != claimedSerial_);
  openedDevice_ = device;
  transport_.SetReopenBeforeNextCommand(false);
  return true;
}

void CBasicComm::ReleaseProgrammer() {
  auto lock = LockLink();
  // Lent, so that no other copy of Fusebay takes it meanwhile; the lock goes with the link's
  // handles, and the key stays, so the same programmer comes back.
  if (openedDevice_ >= 0) Link().Lend(openedDevice_);
  Link().Destroy();
  openedDevice_ = -1;
  // Whatever the other program leaves in it is not this link's set-up.
  codeStale_ = paramsStale_ = true;
  transport_.SetReopenBeforeNextCommand(true);
}

std::vector<int> CBasicComm::ClaimLentFor(std::string_view borrower) {
  auto lock = LockLink();
  return Link().ClaimLentFor(borrower);
}

bool CBasicComm::HoldsProgrammer() {
  auto lock = LockLink();
  return openedDevice_ >= 0;
}

std::optional<std::string> CBasicComm::BusyHolder() {
  auto lock = LockLink();
  return busyHolder_;
}

bool CBasicComm::ProgrammerGone() {
  auto lock = LockLink();
  if (programmerGone_) return true;
  // A transfer that failed halfway opened nothing again: whether ours is still attached tells.
  if (claimedKey_.empty() || openedDevice_ < 0) return false;
  const int count = std::min(Link().DeviceCount(), linkvane::kMaxDevices);
  for (int k = 0; k < count; ++k)
    if (Link().DeviceKey(k) == claimedKey_) return false;
  return count > 0;
}

std::string CBasicComm::OwnHolderName() {
  auto lock = LockLink();
  return Link().HolderName();
}

std::optional<std::string> CBasicComm::ProgrammerHolder() {
  auto lock = LockLink();
  const int count = std::min(Link().DeviceCount(), linkvane::kMaxDevices);
  std::optional<std::string> holder;
  for (int k = 0; k < count; ++k) {
    const bool ours = Link().DeviceKey(k) == claimedKey_;
    if (!claimedKey_.empty() && !ours) continue;
    holder = Link().HeldBy(k);
    // One free programmer is enough for one that never had any.
    if (ours || !holder) return holder;
  }
  return holder;
}

}  // namespace fb
