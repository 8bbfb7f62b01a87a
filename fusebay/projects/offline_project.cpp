/*
 * Builds the byte image of a project that the programmer runs without the computer. Build drives
 * everything: it refuses chips and settings the programmer cannot handle alone, turns the batch
 * list into the sections of the run and the menu into single operations, then writes the image.
 * Records at the front hold addresses of data that comes later, so WriteRecords leaves empty
 * four-byte slots and remembers their positions, and Build fills them in once each body has a
 * place. The slot members, menu_, run_ and singles_ carry state between these stages, so the
 * stages must keep their order. A failed build leaves an empty image.
 */
#include "fusebay/projects/offline_project.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "base/messages.h"
#include "base/text.h"
#include "fusebay/link/option_text.h"
#include "fusebay/link/pin_contact.h"
#include "fusebay/link/zone_bytes.h"
#include "fusebay/link/zone_exceptions.h"
#include "fusebay/buffer/fuse_map/pld_rows.h"
#include "protocol/pld_security.h"

namespace fb {

using namespace offline;

namespace {

// The values index kSectionTexts, kOperationNames and the lookup array in BuildSingles, so a new
// kind needs a row at the same position in both tables. kSectionKinds must stay last because it
// gives their size.
enum SectionKind : int {
  kCheckId, kErase, kUnprotect, kProtect, kProgram, kBlank, kVerify, kVerify900, kEncrypt, kSerialSection,
  kPowerOnSection, kPowerOffSection, kSectionKinds
};

// The Chinese and English texts for a section that is working, has failed or has finished.
// MakeSection stores one language of the three in the section.
struct Texts {
  const char *busyZh, *busyEn, *errorZh, *errorEn, *doneZh, *doneEn;
};

// Rows follow SectionKind. The two verify kinds have equal rows because they differ in which zones
// they compare, not in what the user sees. The power-off row ends with the success text of the
// whole run.
constexpr Texts kSectionTexts[kSectionKinds] = {
    {"检查芯片ID...", "Checking ID...", "检查芯片ID出错", "Unmatched ID.", "芯片ID相符", "ID matched."},
    {"正在擦除...", "Erasing...", "擦除出错", "Erase error.", "擦除成功", "Erased."},
    {"正在解保护...", "UnProtecting...", "解保护出错", "Ero of UnProtect", "解保护成功", "UnProtected."},
    {"正在加保护...", "Protecting...", "加保护出错", "Ero of Protect", "加保护成功", "Protected."},
    {"正在编程...", "Programming...", "编程出错", "Program error", "编程成功", "Program PASS."},
    {"正在查空...", "Blank Checking...", "查空出错", "Blank Check error", "查空成功", "Blank Check PASS."},
    {"正在校验...", "Verifing...", "校验出错", "Verify error", "校验成功", "Verify PASS."},
    {"正在校验...", "Verifing...", "校验出错", "Verify error", "校验成功", "Verify PASS."},
    {"正在加密...", "Encryptting...", "加密出错", "Ero of Encrypt", "加密成功", "Encryptted."},
    {"生成新SN...", "Generating SN...", "生成SN出错", "Ero of SN", "生成SN成功", "Generated SN."},
    {"正在上电...", "Power on...", "上电出错", "Power on Ero.", "上电成功", "Power on OK."},
    {"正在下电...", "Power off...", "下电失败", "Power off Ero.", "量产成功", "Successful!"},
};
// What each section carries out, as the user knows the operation (the menu's names).
constexpr const char* kOperationNames[kSectionKinds][2] = {
    {"检查芯片ID", "Check ID"}, {"擦除", "Erase"},   {"解保护", "UnProtect"},   {"加保护", "Protect"},
    {"编程", "Program"},        {"查空", "Blank Check"}, {"校验", "Verify"},      {"校验", "Verify"},
    {"加密芯片", "Encrypt"},    {"生成SN", "Generate SN"}, {"上电", "Power on"}, {"下电", "Power off"},
};
// Every section of a quantity-limited run shows these instead.
constexpr Texts kQuantityRunTexts = {"操作正在进行...", "Programming...", "当前操作失败", "Program error",
                                     "当前操作成功", "Successful"};

// The help texts, the same in both languages, in the order they are stored.
constexpr const char* kHelpTexts[] = {"量产帮助", "解保护帮助", "擦除帮助", "读ID帮助", "读取帮助",
                                      "查空帮助", "校验帮助", "编程帮助", "加保护帮助", "配置帮助"};
// Positions in kHelpTexts, which has an order of its own that differs from SectionKind and from
// the menu. The encrypt entry uses kHelpConfig.
enum HelpIndex { kHelpRun = 0, kHelpUnprotect, kHelpErase, kHelpReadId, kHelpRead, kHelpBlank, kHelpVerify,
                 kHelpProgram, kHelpProtect, kHelpConfig };

// One hundred percent in progress units. Section progress is a share of this value added per step,
// not a percentage.
constexpr std::uint32_t kHundred = 100 * kProgressOne;

// Returns an empty string when the text has no GBK form, so a caller that must tell failure from
// empty input has to look at the source text as well, as PrepareTexts does for zone names.
std::string Gbk(std::string_view utf8) {
  std::string out;
  if (!Utf8ToGbk(utf8, out)) out.clear();
  return out;
}

TextField Field(const char* zh, const char* en, bool chinese) { return MakeTextField(Gbk(chinese ? zh : en)); }

}  // namespace

// A geometry error cannot be returned from here, so it is kept and Build reports it. serialZone_
// is set only for built-in numbering; elsewhere a negative value means that the project counts no
// numbers.
COfflineProject::COfflineProject(const OfflineInputs& inputs) : in_(inputs), chip_(*inputs.chip) {
  geometryError_ = MakeOfflineGeometry(chip_, geometry_);
  if (SerialNumberSourceOf(in_.serial) == SerialNumberSource::BuiltIn)
    serialZone_ = static_cast<int>(in_.serial.Inc.Zone);
}

// Drops the partly written image so that no caller can take it for a finished one, and hands the
// error back so that it can be returned in the same statement.
OfflineBuildError COfflineProject::Fail(OfflineBuildError error, std::string detail) {
  detail_ = std::move(detail);
  image_ = ImageBuffer{};
  return error;
}

// --- sections ---

COfflineSteps COfflineProject::Steps(std::vector<ConfigItem> items) const {
  // Makes a fresh step builder for each use. The items decide what configuration work it sees;
  // WriteRecords passes none because it only asks for the chip parameter bytes.
  COfflineSteps steps(chip_, geometry_, *in_.buffer, std::move(items), serialZone_);
  steps.SetPowerOnRange(in_.powerOnRange);
  return steps;
}

// Puts power-on and power-off around the given steps. With power false the chip is already powered
// by a section of its own. An error returns at once, so the list may be left without its power-off
// and must be discarded.
OfflineBuildError COfflineProject::Group(bool power, const std::function<OfflineBuildError(StepList&)>& steps,
                                         StepList& out) const {
  COfflineSteps builder = Steps(in_.configItems);
  if (power) {
    if (OfflineBuildError e = builder.PowerOn(out); e != OfflineBuildError::None) return e;
  }
  if (OfflineBuildError e = steps(out); e != OfflineBuildError::None) return e;
  return power ? builder.PowerOff(out) : OfflineBuildError::None;
}

// The zone number indexes chip_.Zone directly here and in the two tests below, so it must be a
// valid index; an absent zone gives false.
bool COfflineProject::Written(int zone) const {
  const tgZoneInfo& z = chip_.Zone[static_cast<std::size_t>(zone)];
  return z.Present && !ZoneLeftAlone(z);
}

bool COfflineProject::Checked(int zone) const {
  return chip_.Zone[static_cast<std::size_t>(zone)].Present && !ZoneChecksLeftOut(chip_, zone);
}

// Stricter than Checked: a comparison also needs a zone whose contents can be read back. Blank
// checks use Checked, verifies use this.
bool COfflineProject::Compared(int zone) const {
  return Checked(zone) && ZoneReadsBack(chip_.Zone[static_cast<std::size_t>(zone)]);
}

// Build refuses the project when this is true. The first zone present decides alone: with zones 1
// and 2 both present and only zone 2 compared, the loop returns false at zone 1.
bool COfflineProject::MaskedBoxCompared() const {
  if (!VerifiedUnderMask(chip_, 0)) return false;
  // The first box the program dialog offers: zone 1, else zone 2, else the first item shown.
  for (int zone : {1, 2})
    if (chip_.Zone[static_cast<std::size_t>(zone)].Present) return Compared(zone);
  const auto item = std::find_if(in_.configItems.begin(), in_.configItems.end(), [](const ConfigItem& i) { return i.shown; });
  return item != in_.configItems.end() && item->InVerify() && Compared(3);
}

// Returns the progress one step adds, by dividing one hundred percent by the number of units
// counted over the zones and the configuration. A zone of 1000 bytes with blocks of 256 counts as
// (1000 + 255) / 256 = 4 units, and as 6 with its power-on and power-off.
std::uint32_t COfflineProject::BlockProgress(int kind, bool power) const {
  COfflineSteps steps = Steps(in_.configItems);
  const bool cypsoc = chip_.Rules.Has(ChipRule::Cypsoc);
  const int block = kind == kProgram ? geometry_.writeBlock : geometry_.readBlock;
  std::uint64_t n = 0;
  auto take = [&](int zone) {
    const tgZoneInfo& z = chip_.Zone[static_cast<std::size_t>(zone)];
    // Rounds up so that a last partial block counts in full. The sum is made in 64 bits so that
    // adding the block size cannot overflow.
    n += (static_cast<std::uint64_t>(z.Size) + static_cast<std::uint64_t>(block) - 1) / static_cast<std::uint64_t>(block);
    n += power ? 2 : 0;
  };
  std::vector<int> zones;
  if (kind == kProgram) {
    if (Written(0)) zones = {0};
    for (int t : {1, 2})
      if (Written(t) && !cypsoc) zones.push_back(t);
  } else {
    // Verify900 leaves zone 1 out, as its case in MakeSection does.
    for (int t : kind == kVerify900 ? std::vector<int>{0, 2} : std::vector<int>{0, 1, 2})
      if (kind == kBlank ? Checked(t) : Compared(t)) zones.push_back(t);
  }
  for (int t : zones) take(t);
  StepList config;
  // The configuration steps are built into a scratch list just to be counted, one unit each. An
  // error here adds nothing to the count. The kind tests exclude each other, so the list is filled
  // at most once.
  if (kind == kProgram && steps.HasConfigToProgram() && steps.ConfigProgram(config) == OfflineBuildError::None)
    n += config.size() + (power ? 2 : 0);
  if (kind != kProgram && kind != kBlank && steps.HasConfigToVerify() &&
      steps.ConfigVerify(config) == OfflineBuildError::None)
    n += config.size() + (power ? 2 : 0);
  // Avoids a division by zero. MakeSection turns a zero result into an error for a program, blank
  // or verify section.
  if (n == 0) return 0;
  const std::uint64_t value = kHundred / n;
  if (kind != kProgram) return static_cast<std::uint32_t>(value);
  // Programming takes two units less per step, so the sum stays below one hundred percent. The
  // test keeps the unsigned subtraction from wrapping: a share of 2 or less gives 0.
  return value > 2 ? static_cast<std::uint32_t>(value - 2) : 0;
}

// Fills one section with its texts, steps and progress share. The caller must set quantityRun_
// first, since it changes both the texts and the progress. After an error the section may hold
// part of its steps and must not be used.
OfflineBuildError COfflineProject::MakeSection(int kind, bool power, Section& out) const {
  const bool chinese = in_.chinese;
  const Texts& t = quantityRun_ ? kQuantityRunTexts : kSectionTexts[kind];
  OperationSection& s = out.section;
  s = OperationSection{};
  s.busyText = Field(t.busyZh, t.busyEn, chinese);
  s.errorText = Field(t.errorZh, t.errorEn, chinese);
  s.doneText = Field(t.doneZh, t.doneEn, chinese);
  COfflineSteps b = Steps(in_.configItems);
  StepList& steps = s.steps;
  auto group = [&](auto&& fn) { return Group(power, fn, steps); };
  // Wraps one zone operation in a power group of its own. With power true, programming zones 0 and
  // 2 therefore switches the chip on and off twice.
  auto zoneGroup = [&](OfflineBuildError (COfflineSteps::*fn)(int, StepList&) const, int zone) {
    return Group(power, [&](StepList& o) { return (b.*fn)(zone, o); }, steps);
  };
  const bool cypsoc = chip_.Rules.Has(ChipRule::Cypsoc), pld = chip_.Rules.Pld();
  OfflineBuildError e = OfflineBuildError::None;
  // Keeps the first error. Later calls are still made, because their arguments are evaluated
  // before this runs, but they cannot replace that error and the section is dropped at the end.
  auto run = [&](OfflineBuildError r) {
    if (e == OfflineBuildError::None) e = r;
  };
  // The share for operations without a block count, which are the ID check, erase, unprotect and
  // protect. The other kinds overwrite it.
  std::uint32_t progress = kHundred / 16;
  switch (kind) {
    case kCheckId: run(group([&](StepList& o) { return b.CheckId(o); })); break;
    case kErase: run(group([&](StepList& o) { return b.Erase(o); })); break;
    case kUnprotect: run(group([&](StepList& o) { return b.Unprotect(o); })); break;
    case kProtect: run(group([&](StepList& o) { return b.Protect(o); })); break;
    case kProgram:
      // Zone 0 comes first and the configuration last. A Cypsoc chip gets only zone 0 here; its
      // zone 1 is written by the verify section.
      if (Written(0)) run(zoneGroup(&COfflineSteps::Program, 0));
      if (!cypsoc) {
        if (Written(1) && !pld) run(zoneGroup(&COfflineSteps::Program, 1));
        if (Written(2)) run(zoneGroup(&COfflineSteps::Program, 2));
        if (b.HasConfigToProgram()) run(group([&](StepList& o) { return b.ConfigProgram(o); }));
      }
      progress = BlockProgress(kind, power);
      break;
    case kBlank:
      // The configuration has no blank check, so only zones 0 to 2 are looked at.
      for (int z : {0, 1, 2})
        if (Checked(z) && !(z == 1 && cypsoc)) run(zoneGroup(&COfflineSteps::Blank, z));
      progress = BlockProgress(kind, power);
      break;
    case kVerify: {
      if (Compared(0)) run(zoneGroup(&COfflineSteps::Verify, 0));
      // On a Cypsoc chip this section also programs zone 1, after zone 0 has been compared.
      // BuildRun places it directly after each program section, so leaving it out of a run would
      // leave zone 1 unwritten.
      if (cypsoc) {
        run(zoneGroup(&COfflineSteps::Program, 1));
      } else {
        for (int z : {1, 2})
          if (Compared(z) && !pld) run(zoneGroup(&COfflineSteps::Verify, z));
        bool skipConfig = false;
        if (chip_.Rules.Has(ChipRule::Hr6p67Config)) {
          // Configuration states 4 and 5 of this chip cannot be read back.
          std::uint8_t state = 0;
          // Reads byte 1 of zone 3 from the buffer, not from the chip.
          if (!in_.buffer->GetData(3, 1, 1, &state)) run(OfflineBuildError::ZoneUnreadable);
          // The low three bits hold the state: 0x0C gives 4 and skips the comparison, while 0x0E
          // gives 6 and keeps it.
          skipConfig = (state & 7) == 4 || (state & 7) == 5;
        }
        if (!pld && b.HasConfigToVerify() && !skipConfig) run(group([&](StepList& o) { return b.ConfigVerify(o); }));
      }
      progress = BlockProgress(kind, power);
      break;
    }
    case kVerify900:
      if (Compared(0)) run(zoneGroup(&COfflineSteps::Verify, 0));
      if (Compared(2)) run(zoneGroup(&COfflineSteps::Verify, 2));
      if (b.HasConfigToVerify()) run(group([&](StepList& o) { return b.ConfigVerify(o); }));
      progress = BlockProgress(kind, power);
      break;
    case kEncrypt:
      // Encrypting is counted as three steps of a third each, whatever the number of steps built.
      run(group([&](StepList& o) { return b.Encrypt(o); }));
      progress = kHundred / 3;
      break;
    case kSerialSection:
      COfflineSteps::Serial(steps);
      progress = kHundred;
      break;
    case kPowerOnSection:
      // Called without Group, since wrapping a power section would switch the chip on and off a
      // second time. The power-off case does the same.
      run(b.PowerOnForRun(steps));
      progress = kHundred;
      break;
    case kPowerOffSection:
      run(b.PowerOff(steps));
      progress = kHundred;
      break;
  }
  if (e != OfflineBuildError::None) return e;
  // A verify without anything to compare is a chip that cannot be read back, as Verify online finds.
  if (progress == 0 && (kind == kVerify || kind == kVerify900)) return OfflineBuildError::NotReadBack;
  // The other kinds set a fixed share above, so in practice this catches a program or blank check
  // with nothing to do, or a program whose share came out as 0.
  if (progress == 0 && kind != kSerialSection) return OfflineBuildError::NoProgressSteps;
  if (steps.size() > kMaxSteps) return OfflineBuildError::TooManySteps;
  // The tests above need the computed share, so a quantity-limited run may only clear it here.
  // Clearing it earlier would make its sections fail as having no progress.
  s.progress = quantityRun_ && kind != kSerialSection ? 0 : progress;
  return OfflineBuildError::None;
}

// Decides whether the project encrypts. Programming must be among the first 16 entries of the
// batch list, which must therefore hold at least 16. A PLD then needs just one tick; another chip
// needs a ticked item, among the first four, that belongs after the list.
bool COfflineProject::EncryptHolds() const {
  const auto& list = in_.batchList;
  if (std::find(list.begin(), list.begin() + 16, std::uint32_t{opProgram}) == list.begin() + 16) return false;
  if (chip_.Rules.Pld())
    return std::any_of(in_.guideTicks.begin(), in_.guideTicks.end(), [](bool t) { return t; });
  // There may be fewer than four configuration items, and the loop must not read past them.
  const std::size_t n = std::min<std::size_t>(4, in_.configItems.size());
  for (std::size_t i = 0; i < n; ++i)
    if (in_.guideTicks[i] && in_.configItems[i].AfterList()) return true;
  return false;
}

// Turns the batch list into run_. Power is handled in one of two ways: each group switches the
// chip on and off itself, or, with noPowerOnInProcedure, one section at the start and one at the
// end do it for the whole run.
OfflineBuildError COfflineProject::BuildRun() {
  quantityRun_ = in_.quantity != kNoQuantityLimit;
  const bool power = !in_.noPowerOnInProcedure;
  // Notes the name of the operation that failed, which Build passes on as the error detail.
  auto add = [&](int kind) {
    Section s;
    OfflineBuildError e = MakeSection(kind, power, s);
    if (e == OfflineBuildError::None) run_.push_back(std::move(s));
    else failedOperation_ = OperationName(kind);
    return e;
  };
  // The kinds are collected first and built afterwards. Erase, program, verify with
  // noPowerOnInProcedure and encryption becomes power on, erase, program, verify, encrypt, power
  // off, and then the serial section if numbers are counted.
  std::vector<int> kinds;
  if (in_.noPowerOnInProcedure) kinds.push_back(kPowerOnSection);
  const bool cypsoc = chip_.Rules.Has(ChipRule::Cypsoc);
  for (std::uint32_t code : in_.batchList) {
    if (code == kOperationListEnd) break;
    switch (code) {
      case opReadId: kinds.push_back(kCheckId); break;
      case opErase: kinds.push_back(kErase); break;
      case opBlank:
        // A blank check is dropped without an error when the chip does not support it offline.
        if (chip_.Capabilities.offlineBlank) kinds.push_back(kBlank);
        break;
      case opProgram:
        kinds.push_back(kProgram);
        if (cypsoc) kinds.push_back(kVerify);
        break;
      case opVerify:
        // A Cypsoc chip already got its verify section with the program entry, so a second one
        // would write zone 1 again.
        if (!cypsoc) kinds.push_back(chip_.Capabilities.verifyMethod == VerifyMethod::Lpc900Crc ? kVerify900 : kVerify);
        break;
      case opUnProtect: kinds.push_back(kUnprotect); break;
      case opProtect: kinds.push_back(kProtect); break;
      default: break;
    }
  }
  // Encryption follows the whole list, wherever programming stands in it.
  if (EncryptHolds()) kinds.push_back(kEncrypt);
  if (in_.noPowerOnInProcedure) kinds.push_back(kPowerOffSection);
  for (int kind : kinds)
    if (OfflineBuildError e = add(kind); e != OfflineBuildError::None) return e;
  // Must be cleared before the serial section and the single operations are made, because both use
  // MakeSection and need their own texts and progress.
  quantityRun_ = false;
  if (serialZone_ >= 0) {
    if (OfflineBuildError e = add(kSerialSection); e != OfflineBuildError::None) return e;
  }
  // Checked last so that the encrypt, power and serial sections count towards the limit too.
  if (run_.size() > kMaxEntrySections) return OfflineBuildError::TooManySections;
  return OfflineBuildError::None;
}

std::string COfflineProject::OperationName(int kind) const {
  return kOperationNames[kind][in_.chinese ? 0 : 1];
}

// Builds the operations the user can start one at a time. Each switches the chip on and off
// itself, because no other section has powered it.
OfflineBuildError COfflineProject::BuildSingles() {
  const int readId = chip_.Opcode[kOpReadId], erase = chip_.Opcode[kOpErase];
  const int unprotect = chip_.Opcode[kOpUnprotect], protect = chip_.Opcode[kOpProtect];
  const int read0 = chip_.Opcode[kOpRead0], program0 = chip_.Opcode[kOpProgram0];
  const ChipCapabilities& caps = chip_.Capabilities;
  const int verifyKind = caps.verifyMethod == VerifyMethod::Lpc900Crc ? kVerify900 : kVerify;
  const bool encrypt = EncryptHolds();
  // Built in this order; the menu lists them in its own.
  std::array<int, kSectionKinds> index{};
  // Maps a kind to its place in singles_, and -1 marks one that was not built. The optional kinds
  // are shown under the same condition that builds them, so no shown entry meets a -1.
  index.fill(-1);
  std::vector<int> built;
  if (readId > 0) built.push_back(kCheckId);
  if (erase > 0) built.push_back(kErase);
  if (unprotect > 0) built.push_back(kUnprotect);
  // Blank check, program and verify are built whether or not the menu shows them, so an error in
  // one of them ends the build even when its entry is hidden.
  built.push_back(kBlank);
  built.push_back(kProgram);
  built.push_back(verifyKind);
  if (encrypt) built.push_back(kEncrypt);
  if (protect > 0) built.push_back(kProtect);
  for (int kind : built) {
    Section s;
    if (OfflineBuildError e = MakeSection(kind, true, s); e != OfflineBuildError::None) {
      failedOperation_ = OperationName(kind);
      return e;
    }
    index[static_cast<std::size_t>(kind)] = static_cast<int>(singles_.size());
    singles_.push_back(std::move(s));
  }
  struct Entry {
    bool shown;
    int kind, help;
  };
  // The order of the menu on the programmer. The program entry is left out when the quantity is
  // limited.
  const Entry entries[] = {
      {readId > 0, kCheckId, kHelpReadId},
      {unprotect > 0, kUnprotect, kHelpUnprotect},
      {erase > 0, kErase, kHelpErase},
      {caps.blankCheck && read0 > 0, kBlank, kHelpBlank},
      {in_.quantity == kNoQuantityLimit && program0 > 0, kProgram, kHelpProgram},
      {caps.verify && read0 > 0, verifyKind, kHelpVerify},
      {protect > 0, kProtect, kHelpProtect},
      {encrypt, kEncrypt, kHelpConfig},
  };
  for (const Entry& e : entries) {
    if (!e.shown) continue;
    const int at = index[static_cast<std::size_t>(e.kind)];
    MenuEntry m{kMenuSingle, MakeTextField(Gbk(OperationName(e.kind))), Gbk(kHelpTexts[e.help]),
                {singles_[static_cast<std::size_t>(at)].section}};
    menu_.push_back(std::move(m));
    // Build needs these two lists to fill in the addresses, since the menu order differs from the
    // order in singles_. They gain one element per entry, so they stay in step.
    singleOfEntry_.push_back(at);
    singleHelp_.push_back(e.help);
  }
  return OfflineBuildError::None;
}

// --- the image ---

OfflineBuildError COfflineProject::PrepareTexts(const std::string& name) {
  // Converts the texts once and keeps them for WriteRecords and the info block. The length limits
  // count GBK bytes, where a Chinese character takes two, so a name must be measured after
  // conversion.
  if (!Utf8ToGbk(name, gbkName_)) return Fail(OfflineBuildError::TextNotGbk, name);
  if (gbkName_.size() > kMaxNameBytes) return Fail(OfflineBuildError::NameTooLong, name);
  if (!Utf8ToGbk(chip_.ChipName, gbkChip_)) return Fail(OfflineBuildError::TextNotGbk, chip_.ChipName);
  if (gbkChip_.size() > kMaxChipNameBytes) return Fail(OfflineBuildError::NameTooLong, chip_.ChipName);
  if (!Utf8ToGbk(chip_.Maker, gbkMaker_)) return Fail(OfflineBuildError::TextNotGbk, chip_.Maker);
  if (!Utf8ToGbk(in_.memo, gbkMemo_)) return Fail(OfflineBuildError::TextNotGbk, in_.memo);
  // Gbk hides a failed conversion as an empty string. A zone name that was empty from the start is
  // accepted.
  for (const tgZoneInfo& z : chip_.Zone)
    if (z.Present && Gbk(z.Name).empty() && !z.Name.empty()) return Fail(OfflineBuildError::TextNotGbk, z.Name);
  return OfflineBuildError::None;
}

OfflineBuildError COfflineProject::SerialPlacement() {
  const tgINCStruct& inc = in_.serial.Inc;
  // The remainder only keeps the index in range for the width, which WriteSerialCode needs even
  // when no numbers are counted. A zone number equal to kZoneCount reads zone 0 here and is
  // refused further down.
  const int zone = static_cast<int>(inc.Zone % kZoneCount);
  serialWidth_ = chip_.Zone[static_cast<std::size_t>(zone)].WordMode ? 2 : 1;
  if (serialZone_ < 0) return OfflineBuildError::None;
  const tgZoneInfo& z = chip_.Zone[static_cast<std::size_t>(zone)];
  const std::uint32_t base = in_.buffer->GetZoneBgnAdr(zone);
  if (inc.Zone >= kZoneCount || !z.Present || base == kNoZone) return OfflineBuildError::SerialOutsideZone;
  // The numbers go where the window's counter puts them.
  const std::optional<SnAreaPlace> place = SnAreaPlaceIn(inc, base, z.WordMode, static_cast<std::uint32_t>(z.Size));
  // The length is stored in a single byte, both in the serial record and in the serial code.
  if (!place || place->length > 0xFF) return OfflineBuildError::SerialOutsideZone;
  // A step of 0 gives every chip the same number.
  if (inc.Step == 0) return OfflineBuildError::SerialStepZero;
  // The programmer counts by one byte; a larger step would give every chip the same number.
  if (inc.Step < 0 || inc.Step > 0xFF) return OfflineBuildError::SerialStepTooLarge;
  // An offset within the zone, not an address of the buffer.
  serialPosition_ = place->offset;
  return OfflineBuildError::None;
}

// Writes the front of the image. menu_ must be complete, because the menu record reserves one
// address slot per section. A slot for a record that is left out stays 0.
void COfflineProject::WriteRecords(const PasswordBlock& password) {
  AppendTextRecord(image_, kRecSignature, kSignature);
  AppendTextRecord(image_, kRecName, gbkName_);
  AppendTextRecord(image_, kRecChip, gbkChip_);
  // The low byte comes first here, unlike the big-endian addresses and lengths: 1000 is 0x03E8 and
  // is stored as E8 03.
  const std::uint8_t quantity[2] = {static_cast<std::uint8_t>(in_.quantity), static_cast<std::uint8_t>(in_.quantity >> 8)};
  AppendRecord(image_, kRecQuantity, quantity);
  AppendRecord(image_, kRecPassword, password);
  if (!in_.algorithmCode.empty())
    algorithmSlot_ = AppendSectionRecord(image_, kRecAlgorithm, static_cast<std::uint16_t>(in_.algorithmCode.size()));
  if (serialZone_ >= 0) {
    const tgINCStruct& inc = in_.serial.Inc;
    std::uint8_t v[kSerialRecordValue] = {1};
    PutBe32(v + 1, serialPosition_);
    // The address range includes both ends. From 0x10 to 0x13 in a zone of two-byte words gives (3
    // + 1) * 2 = 8 bytes.
    v[5] = static_cast<std::uint8_t>((inc.EndAdr - inc.BgnAdr + 1) * static_cast<std::uint32_t>(serialWidth_));
    PutBe16(v + 10, static_cast<std::uint32_t>(in_.serialCode.size()));
    AppendRecord(image_, kRecSerial, v);
    // The address field is v[6] to v[9] and the two-byte code length follows it, so the field
    // starts six bytes before the end of the record just written.
    serialSlot_ = image_.size() - 6;
  }
  parameterSlot_ = AppendSectionRecord(image_, kRecParameters, kParameterSectionSize);

  COfflineSteps steps = Steps({});
  // The first byte counts the entries and grows with each one added.
  std::vector<std::uint8_t> zones{0};
  std::vector<int> slotOf;
  // Adds one entry: four bytes for the address, left at zero, four for the length and then the
  // name. The slot number is kept aside because absent zones get no entry, so an entry's position
  // does not tell its zone.
  auto entry = [&](int slot, std::uint32_t length, const std::string& gbkName) {
    const std::size_t at = zones.size();
    zones.resize(at + kZoneEntrySize, 0);
    PutBe32(&zones[at + 4], length);
    const TextField name = MakeTextField(gbkName);
    std::copy(name.begin(), name.end(), zones.begin() + static_cast<std::ptrdiff_t>(at + 8));
    slotOf.push_back(slot);
    ++zones[0];
  };
  for (int k = 0; k < kZoneCount; ++k) {
    const tgZoneInfo& z = chip_.Zone[static_cast<std::size_t>(k)];
    if (z.Present) entry(k, static_cast<std::uint32_t>(z.Size), Gbk(z.Name));
  }
  // The chip parameters travel as one more zone entry behind the real ones, in slot kZoneCount.
  if (chip_.SendChipParams) entry(kZoneCount, static_cast<std::uint32_t>(steps.ChipParamBytes().size()), "Reserved");
  AppendRecord(image_, kRecZones, zones);
  // The record's value ends the image, so its start is found by counting back, and 1 skips the
  // count byte. With an image of 300 bytes and a list of 49, the first entry is at 252.
  const std::size_t firstEntry = image_.size() - zones.size() + 1;
  for (std::size_t i = 0; i < slotOf.size(); ++i)
    zoneSlots_[static_cast<std::size_t>(slotOf[i])] = firstEntry + kZoneEntrySize * i;

  const std::uint8_t powerOff[4] = {0x12, static_cast<std::uint8_t>(chip_.Opcode[kOpPowerOff]), 0x01, 0x00};
  AppendRecord(image_, kRecPowerOff, powerOff);
  // Both masks go into one record of twelve bytes, six each, with the one for the listed pins
  // first.
  const PinStates listed = pins::BuildPinMask(chip_, true), plain = pins::BuildPinMask(chip_, false);
  std::uint8_t masks[12];
  std::copy(listed.begin(), listed.end(), masks);
  std::copy(plain.begin(), plain.end(), masks + 6);
  AppendRecord(image_, kRecPinMasks, masks);
  std::vector<std::uint8_t> powerPins{0x01, static_cast<std::uint8_t>(in_.powerPinBlock.size())};
  powerPins.insert(powerPins.end(), in_.powerPinBlock.begin(), in_.powerPinBlock.end());
  AppendRecord(image_, kRecPowerPins, powerPins);

  // Each entry holds its kind, name, help address, section count and one address per section. The
  // slot positions are noted relative to this vector, because the place of the record in the image
  // is not known yet.
  std::vector<std::uint8_t> menu{static_cast<std::uint8_t>(menu_.size())};
  for (const MenuEntry& e : menu_) {
    menu.push_back(e.kind);
    menu.insert(menu.end(), e.name.begin(), e.name.end());
    helpSlots_.push_back(menu.size());
    menu.insert(menu.end(), 4, 0);
    menu.push_back(static_cast<std::uint8_t>(e.sections.size()));
    sectionSlots_.emplace_back();
    for (std::size_t k = 0; k < e.sections.size(); ++k) {
      sectionSlots_.back().push_back(menu.size());
      menu.insert(menu.end(), 4, 0);
    }
  }
  AppendRecord(image_, kRecMenu, menu);
  // Moves the noted positions to places in the image. With 500 bytes written and a menu of 100,
  // the value starts at 400 and slot 20 becomes 420.
  const std::size_t value = image_.size() - menu.size();
  for (auto& p : helpSlots_) p += value;
  for (auto& list : sectionSlots_)
    for (auto& p : list) p += value;
  infoSlot_ = AppendSectionRecord(image_, kRecInfo, kInfoBlockSize);
  image_.AppendByte(kRecEnd);
}

// Copies the serial code and sets bytes 3 to 6 to the numbering settings. Build has already made
// sure that there are at least seven bytes. The copy is made in the image, so the input stays as
// it was.
void COfflineProject::WriteSerialCode() {
  const tgINCStruct& inc = in_.serial.Inc;
  std::uint8_t* code = image_.Grow(in_.serialCode.size());
  std::memcpy(code, in_.serialCode.data(), in_.serialCode.size());
  // Mode 0 is a hexadecimal number and 1 a decimal one; 2 and 3 are the same pair for text that is
  // not a number.
  code[3] = inc.IsNumber ? (inc.IsHex ? 0 : 1) : (inc.IsHex ? 2 : 3);
  code[4] = static_cast<std::uint8_t>(inc.Step);
  // The same length as in the serial record; the two must agree.
  code[5] = static_cast<std::uint8_t>((inc.EndAdr - inc.BgnAdr + 1) * static_cast<std::uint32_t>(serialWidth_));
  // Bit 0 counts from the high end and bit 1 ignores the high byte, so both together give 3.
  code[6] = static_cast<std::uint8_t>((inc.FromHigh ? 1 : 0) | (inc.IgnoreHighByte ? 2 : 0));
}

// Fills the zone's place in the image directly. The pointer must have room for the whole size of
// the zone.
OfflineBuildError COfflineProject::PrepareZone(int zone, std::uint8_t* bytes) {
  const tgZoneInfo& z = chip_.Zone[static_cast<std::size_t>(zone)];
  const auto size = static_cast<std::uint32_t>(z.Size);
  const auto& rules = chip_.Rules;
  if (rules.Pld() && zone <= 1) {
    // Zones 0 and 1 of a PLD come from the fuse map, so the project cannot be built without one.
    if (!in_.fuses) return OfflineBuildError::ZoneUnreadable;
    // Cleared first because only whole columns are filled below. A size of 1000 with 64 rows gives
    // 15 columns, or 960 bytes, and the last 40 stay zero.
    std::memset(bytes, 0, size);
    const int rows = geometry_.pldRows;
    if (zone == 0) {
      // The fuse map column after column.
      for (int c = 0; c < z.Size / rows; ++c)
        if (!in_.fuses->GetBinColData(c, 0, rows, bytes + static_cast<std::size_t>(c) * static_cast<std::size_t>(rows)))
          return OfflineBuildError::ZoneUnreadable;
      return OfflineBuildError::None;
    }
    if (rules.fuseMap == FuseMap::None) return OfflineBuildError::PldLayoutUnknown;
    std::vector<std::uint8_t> e(static_cast<std::size_t>(geometry_.pldExtraFuses));
    // The extra fuses follow the main array in the fuse map, so the size of zone 0 is the index of
    // the first one.
    if (!in_.fuses->GetBinData(chip_.Zone[0].Size, geometry_.pldExtraFuses, e.data())) return OfflineBuildError::ZoneUnreadable;
    BuildExtraRow(rules, e, std::span<std::uint8_t>(bytes, size));
    return OfflineBuildError::None;
  }
  if (rules.Pld() && zone == 3) {
    // A fuse-map chip's security fuse is no byte of the data buffer: the encrypt step sets it, as
    // the PLD engine does.
    std::memset(bytes, kPldSecuritySet, size);
    return OfflineBuildError::None;
  }
  // The loop below has to see the buffer's own bytes to find addresses whose data will not be
  // sent, so it must run before ProjectZoneBytes works on them.
  if (!in_.buffer->GetData(zone, 0, size, bytes)) return OfflineBuildError::ZoneUnreadable;
  // The window's program gives the listed addresses the buffer's bytes; the project sends them
  // erased, and says where that differs.
  for (std::uint64_t at : NoVerifyOffsets(chip_, zone))
    if (at < size && bytes[at] != 0xFF) erasedAddresses_.push_back(ZoneByteBase(z) + at);
  // What the project's program and verify steps both take.
  ProjectZoneBytes(chip_, zone, 0, std::span(bytes, size));
  return OfflineBuildError::None;
}

// Tells the user which addresses the last build sent erased although the buffer holds data there.
// The text is empty when there are none.
std::string COfflineProject::Notice() const {
  if (erasedAddresses_.empty()) return {};
  constexpr std::size_t kNamed = 16;
  std::string list;
  for (std::size_t i = 0; i < erasedAddresses_.size() && i < kNamed; ++i) {
    // The longest text is a comma, a space, 0x, sixteen digits and the terminator, 21 bytes in
    // all.
    char text[24];
    std::snprintf(text, sizeof text, "%s0x%04llX", i ? ", " : "", static_cast<unsigned long long>(erasedAddresses_[i]));
    list += text;
  }
  // With 20 addresses, 16 are named and the text ends in ", ... (20)".
  if (erasedAddresses_.size() > kNamed) list += ", ... (" + std::to_string(erasedAddresses_.size()) + ")";
  return Txt(T_OfflineSentErased, {list});
}

// First come the refusals, then the sections, and only then the first byte of the image, so most
// errors appear before anything is written.
OfflineBuildError COfflineProject::Build(const std::string& name, const PasswordBlock& password, const std::string& time) {
  // Clears what an earlier call left, so that the object can build again with another name or
  // password. The slots must return to 0, because some of them are not set in every build.
  image_ = ImageBuffer{};
  run_.clear(), singles_.clear(), menu_.clear(), singleOfEntry_.clear(), singleHelp_.clear();
  helpSlots_.clear(), sectionSlots_.clear(), zoneSlots_.fill(0);
  algorithmSlot_ = serialSlot_ = parameterSlot_ = infoSlot_ = 0;
  detail_.clear(), failedOperation_.clear(), erasedAddresses_.clear();
  if (geometryError_ != OfflineBuildError::None) return Fail(geometryError_, chip_.ChipName);
  // Offline steps carry one zone each: a NAND page would go without its spare bytes, and the
  // programmer would take page bytes for them.
  if (in_.nandFlash) return Fail(OfflineBuildError::NandSpareAreas, chip_.ChipName);
  // Every write of an authentication chip carries a code the computer works out from the secret.
  if (chip_.Rules.Has(ChipRule::Ds28e01Mac)) return Fail(OfflineBuildError::WritesNeedComputer, chip_.ChipName);
  if (chip_.Rules.kind == ChipKind::Logic) return Fail(OfflineBuildError::LogicChip, chip_.ChipName);
  // A static RAM keeps nothing once the programmer powers it off.
  if (chip_.Rules.kind == ChipKind::Sram) return Fail(OfflineBuildError::SramLosesData, chip_.ChipName);
  // The window reads each chip's own calibration before programming it; a project would carry one.
  if (chip_.Rules.Has(ChipRule::AvrCalibration) || chip_.Rules.Has(ChipRule::PicCalibration))
    return Fail(OfflineBuildError::CalibrationPerChip, chip_.ChipName);
  // The window asks the plug-in for each chip's number; the programmer cannot run it on its own,
  // and a project would give every chip the number last written into the buffer.
  if (SerialNumberSourceOf(in_.serial) == SerialNumberSource::Plugin)
    return Fail(OfflineBuildError::SerialFromPlugin, chip_.ChipName);
  if (MaskedBoxCompared()) return Fail(OfflineBuildError::MaskedVerify, chip_.ChipName);
  if (OfflineBuildError e = PrepareTexts(name); e != OfflineBuildError::None) return e;
  // Code that was read but is empty passes, and WriteRecords then leaves out the algorithm record.
  if (!in_.algorithmRead || in_.algorithmCode.size() > kMaxAlgorithmCode)
    return Fail(OfflineBuildError::AlgorithmMissing, chip_.AlgorithmFile);
  // WriteSerialCode changes bytes up to index 6, so seven are needed, and the serial record keeps
  // the length in two bytes.
  if (in_.serialCode.size() < 7 || in_.serialCode.size() > 0xFFFF) return Fail(OfflineBuildError::SerialCodeMissing, "s.bin");
  if (OfflineBuildError e = SerialPlacement(); e != OfflineBuildError::None)
    return Fail(e, std::to_string(in_.serial.Inc.Step));
  COfflineSteps steps = Steps(in_.configItems);
  // The first two parameter bytes give a length, low byte first, so 0x10 0x01 means 272. The limit
  // is two less than the block because these two bytes take space in it as well.
  if (chip_.SendChipParams && (chip_.ChipParams[0] | (chip_.ChipParams[1] << 8)) > kChipParamBytes - 2)
    return Fail(OfflineBuildError::ChipParamsTooLong, {});

  if (OfflineBuildError e = BuildRun(); e != OfflineBuildError::None) return Fail(e, failedOperation_);
  {
    const bool auto_ = chip_.ExemptPinCount == chip_.PinCount;
    MenuEntry runEntry{auto_ ? kMenuAuto : kMenuMassProduct,
                       auto_ ? Field("组合操作", "Auto", in_.chinese) : Field("量产", "Mass Product", in_.chinese),
                       Gbk(kHelpTexts[kHelpRun]),
                       {}};
    // The menu gets copies, used for the number of sections. The start addresses are noted later
    // in run_ and singles_ themselves.
    for (const Section& s : run_) runEntry.sections.push_back(s.section);
    // The run must be the first entry, before BuildSingles adds its own, because the addresses are
    // filled in by position.
    menu_.push_back(std::move(runEntry));
  }
  if (OfflineBuildError e = BuildSingles(); e != OfflineBuildError::None) return Fail(e, failedOperation_);

  // Every step must name data the image carries.
  std::vector<std::uint32_t> zoneLengths;
  // Keeps the order of the zone entries in WriteRecords: present zones first, then the chip
  // parameters.
  for (const tgZoneInfo& z : chip_.Zone)
    if (z.Present) zoneLengths.push_back(static_cast<std::uint32_t>(z.Size));
  if (chip_.SendChipParams) zoneLengths.push_back(static_cast<std::uint32_t>(steps.ChipParamBytes().size()));
  for (const auto* list : {&run_, &singles_})
    for (const Section& s : *list)
      for (const OperationStep& step : s.section.steps)
        if (!StepFits(step, zoneLengths)) return Fail(OfflineBuildError::DataOutsideZone, FieldText(s.section.busyText));

  WriteRecords(password);
  // Sums up what follows the records so that the image can be reserved in one go. It affects only
  // the allocation, not the contents.
  std::size_t rest = in_.serialCode.size() + in_.algorithmCode.size() + kParameterSectionSize + kInfoBlockSize;
  for (const auto* list : {&run_, &singles_})
    for (const Section& s : *list) rest += s.section.EncodedSize();
  // Counts UTF-8 bytes, which are never fewer than the GBK bytes written: "读ID帮助" takes 11 here
  // and 8 in the image, plus the terminator.
  for (const char* h : kHelpTexts) rest += std::strlen(h) + 1;
  for (std::uint32_t length : zoneLengths) rest += length;
  image_.Reserve(image_.size() + rest);

  const std::size_t serialStart = image_.size();
  WriteSerialCode();
  const std::size_t algorithmStart = image_.size();
  image_.Append(in_.algorithmCode);
  const std::size_t parameterStart = image_.size();
  // The parameter section has a fixed size: a longer block is cut and a shorter one is filled up
  // with zeros.
  const std::size_t fromBlock = std::min(in_.parameterBlock.size(), kParameterSectionSize);
  image_.Append(in_.parameterBlock.first(fromBlock));
  image_.AppendZeros(kParameterSectionSize - fromBlock);
  // Notes where each section starts and then writes its head, followed by steps of equal size. The
  // head must therefore be encoded with its final number of steps.
  for (auto* list : {&run_, &singles_}) {
    for (Section& s : *list) {
      s.start = image_.size();
      std::uint8_t* at = image_.Grow(s.section.EncodedSize());
      EncodeSectionHead(s.section, at);
      for (std::size_t k = 0; k < s.section.steps.size(); ++k)
        EncodeStep(s.section.steps[k], at + kSectionHeadSize + kStepSize * k);
    }
  }
  // The ten texts are stored once each, used or not, and the entries point to them by index. The
  // terminating zero is copied along.
  std::array<std::size_t, std::size(kHelpTexts)> helpStart{};
  for (std::size_t i = 0; i < std::size(kHelpTexts); ++i) {
    helpStart[i] = image_.size();
    const std::string text = Gbk(kHelpTexts[i]);
    image_.Append(reinterpret_cast<const std::uint8_t*>(text.c_str()), text.size() + 1);
  }
  std::array<std::size_t, kZoneCount + 1> zoneStart{};
  for (int k = 0; k < kZoneCount; ++k) {
    const tgZoneInfo& z = chip_.Zone[static_cast<std::size_t>(k)];
    if (!z.Present) continue;
    // Must be taken before Grow, which moves the end of the image past the zone.
    zoneStart[static_cast<std::size_t>(k)] = image_.size();
    if (OfflineBuildError e = PrepareZone(k, image_.Grow(static_cast<std::size_t>(z.Size))); e != OfflineBuildError::None)
      return Fail(e, z.Name);
  }
  // Has a slot only when the chip parameters were listed as a zone entry.
  zoneStart[kZoneCount] = image_.size();
  image_.Append(steps.ChipParamBytes());

  // From here on each body has its final place, and the slots receive positions counted from the
  // start of the image.
  image_.PatchBe32(algorithmSlot_, static_cast<std::uint32_t>(algorithmStart));
  image_.PatchBe32(serialSlot_, static_cast<std::uint32_t>(serialStart));
  image_.PatchBe32(parameterSlot_, static_cast<std::uint32_t>(parameterStart));
  for (std::size_t k = 0; k <= kZoneCount; ++k) image_.PatchBe32(zoneSlots_[k], static_cast<std::uint32_t>(zoneStart[k]));
  image_.PatchBe32(helpSlots_[0], static_cast<std::uint32_t>(helpStart[kHelpRun]));
  for (std::size_t i = 0; i < run_.size(); ++i) image_.PatchBe32(sectionSlots_[0][i], static_cast<std::uint32_t>(run_[i].start));
  // Entry 0 is the run, so single j uses slot j + 1. A single operation has one section, hence
  // index 0.
  for (std::size_t j = 0; j < singleOfEntry_.size(); ++j) {
    image_.PatchBe32(helpSlots_[j + 1], static_cast<std::uint32_t>(helpStart[static_cast<std::size_t>(singleHelp_[j])]));
    image_.PatchBe32(sectionSlots_[j + 1][0],
                     static_cast<std::uint32_t>(singles_[static_cast<std::size_t>(singleOfEntry_[j])].start));
  }
  // The info block comes last, so the present end of the image is its address. This must be filled
  // in before the block is appended.
  image_.PatchBe32(infoSlot_, static_cast<std::uint32_t>(image_.size()));

  ProjectInfo info;
  // A time that cannot be converted is stored as seven zero bytes and does not stop the build.
  info.time = BcdTime(time).value_or(std::array<std::uint8_t, 7>{});
  info.maker = MakeTextField(gbkMaker_);
  // A memo that is too long is shortened, whereas a long project or chip name is refused.
  const std::string_view memo = CutGbk(gbkMemo_, kMemoBytes);
  std::copy(memo.begin(), memo.end(), info.memo.begin());
  AppendInfoBlock(image_, info);
  return OfflineBuildError::None;
}

}  // namespace fb
