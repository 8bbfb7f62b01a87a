#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "base/messages.h"
#include "base/paths.h"
#include "base/text.h"
#include "base/ccrc.h"
#include "fusebay/buffer/fuse_map/pld_rows.h"
#include "fusebay/projects/offline_project.h"
#include "fusebay/projects/tests/offline_chip.h"
#include "libs/offline_image/image_reader.h"
#include "libs/offline_image/password_block.h"

namespace fb {
namespace {

using namespace offline;
using Bytes = std::vector<std::uint8_t>;

std::string Gbk(const std::string& utf8) {
  std::string out;
  EXPECT_TRUE(Utf8ToGbk(utf8, out));
  return out;
}

// Everything a build reads, kept alive for the builder.
struct Project {
  std::unique_ptr<CBasicInfo> chip = testing::OfflineChip();
  testing::FakeZoneData buffer;
  Bytes code = Bytes(300, 0xC0);
  Bytes params = Bytes(7074, 0x77);
  Bytes serialCode = Bytes(40, 0x5C);
  Bytes powerPins = {0x01, 0x02, 0x00, 0x20, 0x02, 0x40};
  OfflineInputs in;
  std::unique_ptr<COfflineProject> builder;

  Project() {
    in.batchList.fill(kOperationListEnd);
    in.batchList[0] = opProgram;
    in.batchList[1] = opVerify;
    in.chinese = false;
    in.algorithmRead = true;
  }
  OfflineBuildError Build(const std::string& name = "Line7") {
    chip->UpdateRules();
    testing::ShapeBuffer(buffer, *chip);
    in.chip = chip.get();
    in.buffer = &buffer;
    in.algorithmCode = code;
    in.parameterBlock = params;
    in.serialCode = serialCode;
    in.powerPinBlock = powerPins;
    builder = std::make_unique<COfflineProject>(in);
    return builder->Build(name, kNoPasswordBlock, "20240517102030");
  }
  Bytes Image() const { return Bytes(builder->Image().begin(), builder->Image().end()); }
  OfflineImage Read() const {
    OfflineImage out;
    EXPECT_EQ(ReadOfflineImage(builder->Image(), out), ImageFault::None);
    return out;
  }
  std::vector<std::string> MenuNames() const {
    std::vector<std::string> names;
    for (const MenuEntry& e : builder->Menu()) names.push_back(FieldText(e.name));
    return names;
  }
  std::vector<std::string> RunTexts() const {
    std::vector<std::string> texts;
    for (const OperationSection& s : builder->Menu().front().sections) texts.push_back(FieldText(s.busyText));
    return texts;
  }
};

std::vector<int> RecordTypes(const Bytes& img) {
  std::vector<int> types;
  std::size_t pos = 0;
  while (img[pos] != 0) {
    types.push_back(img[pos]);
    pos += 3 + Be16(&img[pos + 1]);
  }
  types.push_back(0);
  return types;
}

TEST(OfflineProject, PlainChipRecordsMenuAndReadBack) {
  Project p;
  ASSERT_EQ(p.Build(), OfflineBuildError::None);
  const Bytes img = p.Image();
  EXPECT_EQ(RecordTypes(img), (std::vector<int>{15, 1, 2, 10, 3, 4, 6, 7, 8, 9, 12, 13, 255, 0}));
  OfflineImage back = p.Read();
  EXPECT_EQ(back.signature, "QuarvelinkV1.1");
  EXPECT_EQ(back.name, "Line7");
  EXPECT_EQ(back.chip, "TESTCHIP");
  EXPECT_EQ(back.quantity, 0xFFFF);
  EXPECT_EQ(back.password, (PasswordBlock{0x00, 0x5E, 0x6F, 0x7D}));
  EXPECT_EQ(back.algorithm, p.code);
  ASSERT_TRUE(back.parameters);
  EXPECT_EQ(*back.parameters, Bytes(p.params.begin(), p.params.begin() + 6818));
  ASSERT_TRUE(back.zones);
  ASSERT_EQ(back.zones->size(), 1u);
  EXPECT_EQ((*back.zones)[0].data, p.buffer.Zone(0));
  EXPECT_EQ(FieldText((*back.zones)[0].name), "Code Memory");
  EXPECT_EQ(back.powerOff, (std::array<std::uint8_t, 4>{0x12, 0x31, 0x01, 0x00}));
  EXPECT_EQ(back.powerPins, (std::vector<Bytes>{p.powerPins}));
  EXPECT_EQ(back.menu, p.builder->Menu());
  // The run and the three single operations the opcodes allow.
  EXPECT_EQ(p.MenuNames(), (std::vector<std::string>{"Mass Product", "Blank Check", "Program", "Verify"}));
  EXPECT_EQ(p.builder->Menu().front().kind, kMenuMassProduct);
  EXPECT_EQ(back.menu->front().help, Gbk("量产帮助"));
  // The block: length with itself, checksum, BCD time, maker.
  const std::size_t info = img.size() - kInfoBlockSize;
  EXPECT_EQ(Be32(&img[info]), img.size());
  EXPECT_EQ(Be32(&img[info + 4]), CCRC::SignatureBitwise(std::span(img).first(info)));
  EXPECT_EQ(back.info.time, (std::array<std::uint8_t, 7>{0x20, 0x24, 0x05, 0x17, 0x10, 0x20, 0x30}));
  EXPECT_EQ(FieldText(back.info.maker), "MAKER");
}

TEST(OfflineProject, SectionHeadsAndProgress) {
  Project p;
  ASSERT_EQ(p.Build(), OfflineBuildError::None);
  const auto& run = p.builder->Menu().front().sections;
  ASSERT_EQ(run.size(), 2u);
  // Program: 3 blocks of 1024 plus 2 power steps; 100 / 5 % less 2 units.
  EXPECT_EQ(run[0].progress, 100u * (1u << 24) / 5 - 2);
  EXPECT_EQ(FieldText(run[0].doneText), "Program PASS.");
  // Verify: 5 blocks of 512 and 2.
  EXPECT_EQ(run[1].progress, 100u * (1u << 24) / 7);
  const auto& blank = p.builder->Menu()[1].sections.front();
  EXPECT_EQ(std::string(blank.busyText.begin(), blank.busyText.end()), "Blank Checking..");
  EXPECT_EQ(std::string(blank.doneText.begin(), blank.doneText.end()), "Blank Check PASS");
  // Power on, 3 blank steps... [on] blocks [off].
  EXPECT_EQ(blank.steps.front().command[1], 0x30);
  EXPECT_EQ(blank.steps.back().command[1], 0x31);

  p.in.chinese = true;
  p.chip->Opcode[kOpReadId] = 0x2A;
  ASSERT_EQ(p.Build(), OfflineBuildError::None);
  const auto& id = p.builder->Menu()[1];
  EXPECT_EQ(id.name, MakeTextField(Gbk("检查芯片ID")));
  EXPECT_EQ(id.sections[0].progress, 0x06400000u);
  // A chip whose every pin is exempt from the contact check runs "Auto".
  p.chip->ExemptPinCount = p.chip->PinCount;
  ASSERT_EQ(p.Build(), OfflineBuildError::None);
  EXPECT_EQ(p.builder->Menu().front().kind, kMenuAuto);
  EXPECT_EQ(p.builder->Menu().front().name, MakeTextField(Gbk("组合操作")));
}

TEST(OfflineProject, QuantityLimitChangesTheRunOnly) {
  Project p;
  p.in.quantity = 300;
  ASSERT_EQ(p.Build(), OfflineBuildError::None);
  OfflineImage back = p.Read();
  EXPECT_EQ(back.quantity, 300);
  EXPECT_EQ(p.MenuNames(), (std::vector<std::string>{"Mass Product", "Blank Check", "Verify"}));
  for (const auto& s : p.builder->Menu().front().sections) {
    EXPECT_EQ(FieldText(s.busyText), "Programming...");
    EXPECT_EQ(FieldText(s.errorText), "Program error");
    EXPECT_EQ(FieldText(s.doneText), "Successful");
    EXPECT_EQ(s.progress, 0u);
  }
  EXPECT_EQ(FieldText(p.builder->Menu()[2].sections[0].doneText), "Verify PASS.");
}

TEST(OfflineProject, PoweredRunWithSerialNumbers) {
  Project p;
  p.chip->Opcode[kOpReadId] = 0x2A;
  p.chip->Opcode[kOpErase] = 0x2B;
  p.in.noPowerOnInProcedure = true;
  const std::uint32_t list[] = {opReadId, opErase, opProgram, opVerify};
  std::copy(std::begin(list), std::end(list), p.in.batchList.begin());
  p.in.serial.Exist = true;
  p.in.serial.Inc = {0x1010, 0x1013, 0, 0, 0, 1, 1, 1};
  ASSERT_EQ(p.Build(), OfflineBuildError::None);
  EXPECT_EQ(p.RunTexts(), (std::vector<std::string>{"Power on...", "Checking ID...", "Erasing...", "Programming...",
                                                     "Verifing...", "Power off...", "Generating SN..."}));
  // The operation sections go without power steps.
  const auto& program = p.builder->Menu().front().sections[3];
  EXPECT_EQ(program.steps.front().command[1], 0x23);
  EXPECT_EQ(program.steps.size(), 2u);
  const auto& sn = p.builder->Menu().front().sections.back();
  EXPECT_EQ(sn.steps.size(), 1u);
  EXPECT_EQ(sn.steps[0].command[0], 0x02);
  EXPECT_EQ(sn.progress, 100u << 24);
  // The serial-number record and the patched routine.
  EXPECT_EQ(RecordTypes(p.Image())[6], 5);
  OfflineImage back = p.Read();
  ASSERT_TRUE(back.serial);
  EXPECT_EQ(back.serial->position, 0x10u);
  EXPECT_EQ(back.serial->length, 4);
  EXPECT_EQ(back.serial->code.size(), p.serialCode.size());
  EXPECT_EQ(Bytes(back.serial->code.begin() + 3, back.serial->code.begin() + 7), (Bytes{3, 1, 4, 3}));
  EXPECT_EQ(program.steps[0].serialFlags, 1);
}

TEST(OfflineProject, CypsocProgramsAndVerifiesTogether) {
  Project p;
  p.chip->SpecialKey = "CYPSOC";
  testing::AddZone(*p.chip, 1, 64, 0x8000);
  p.chip->Opcode[kOpProgram1] = 0x26;
  ASSERT_EQ(p.Build(), OfflineBuildError::None);
  EXPECT_EQ(p.RunTexts(), (std::vector<std::string>{"Programming...", "Verifing..."}));
  EXPECT_EQ(p.Read().menu->front().sections.size(), 2u);
  // The verify programs zone 1 instead of comparing it.
  const auto& verify = p.builder->Menu().front().sections[1];
  EXPECT_EQ(verify.steps[verify.steps.size() - 2].command[1], 0x26);
}

TEST(OfflineProject, ZonePreparation) {
  Project p;
  p.chip->SpecialKey = "SS_NO_VERIFY";
  // Two addresses inside, one on the zone's last address, one outside.
  p.chip->NoVerifyText = "1002,1005,19C3,4000";
  ASSERT_EQ(p.Build(), OfflineBuildError::None);
  Bytes expected = p.buffer.Zone(0);
  expected[2] = expected[5] = expected[2499] = 0xFF;
  EXPECT_EQ((*p.Read().zones)[0].data, expected);
  // The buffer's bytes there are not FF: the maker is told which addresses the project sends
  // erased, in the active language.
  EXPECT_EQ(p.builder->ErasedAddresses(), (std::vector<std::uint64_t>{0x1002, 0x1005, 0x19C3}));
  EXPECT_EQ(p.builder->Notice(), Txt(T_OfflineSentErased, {"0x1002, 0x1005, 0x19C3"}));
  p.buffer.Zone(0)[2] = p.buffer.Zone(0)[5] = p.buffer.Zone(0)[2499] = 0xFF;
  ASSERT_EQ(p.builder->Build("Line7", kNoPasswordBlock, "20240517102030"), OfflineBuildError::None);
  EXPECT_EQ(p.builder->Notice(), "") << "bytes already FF go to the chip as they are";

  Project pic;
  pic.chip->SpecialKey = "PIC24FJXX";
  ASSERT_EQ(pic.Build(), OfflineBuildError::None);
  const Bytes data = (*pic.Read().zones)[0].data;
  for (std::size_t i = 0; i < data.size(); ++i)
    EXPECT_EQ(data[i], i % 4 == 2 ? 0xFF : pic.buffer.Zone(0)[i]) << i;
}

// A GAL16V8 of 32 columns of 64 fuses and a 146-fuse extra row, its fuses from map.
void MakeGal16v8(Project& p, IFuseMap& map) {
  p.chip = testing::OfflineChip(2048, 0);
  p.chip->ChipType = "PLD/GAL", p.chip->SpecialKey = "GAL16V8";
  testing::AddZone(*p.chip, 1, 146, 0);
  p.in.fuses = &map;
}

TEST(OfflineProject, PldZonesComeFromTheFuseMap) {
  Project p;
  testing::PatternFuses fuses(64, 32, 146);
  MakeGal16v8(p, fuses);
  ASSERT_EQ(p.Build(), OfflineBuildError::None);
  const OfflineImage back = p.Read();
  ASSERT_TRUE(back.zones);
  ASSERT_EQ(back.zones->size(), 2u);
  const Bytes& map = (*back.zones)[0].data;
  ASSERT_EQ(map.size(), 2048u);
  for (int c = 0; c < 32; ++c)
    for (int r = 0; r < 64; ++r) ASSERT_EQ(map[static_cast<std::size_t>(c * 64 + r)], testing::PatternFuses::Fuse(c, r)) << c << "," << r;
  // The extra row in the chip's order: fuses 8.. first, the first four at 96.
  Bytes extra(146), row(146, 0);
  ASSERT_TRUE(fuses.GetBinData(2048, 146, extra.data()));
  BuildExtraRow(p.chip->Rules, extra, row);
  EXPECT_EQ((*back.zones)[1].data, row);
  EXPECT_EQ(row[0], extra[8]);
  EXPECT_EQ(row[96], extra[0]);

  Project broken;
  testing::PatternFuses tooSmall(64, 16, 146);
  MakeGal16v8(broken, tooSmall);
  EXPECT_EQ(broken.Build(), OfflineBuildError::ZoneUnreadable);
}

// A chip whose data lie only in configuration words that the run's verify does not compare: its
// verify would report success having checked nothing, so no project is made, and the message says
// that the chip cannot be read back (the operation stays named in the detail).
TEST(OfflineProject, AVerifyWithNothingToCompareSaysTheChipCannotBeReadBack) {
  Project p;
  p.chip->Zone[0] = tgZoneInfo{};
  testing::AddZone(*p.chip, 3, 24, 0, true);
  p.chip->Opcode[kOpProgram3] = 0x39;
  p.in.configItems = {{"words", 0, 24, 0, 2, true}};
  EXPECT_EQ(p.Build(), OfflineBuildError::NotReadBack);
  EXPECT_EQ(p.builder->Detail(), "Verify");
  EXPECT_EQ(OfflineBuildMessage(OfflineBuildError::NotReadBack, p.builder->Detail(), "TESTCHIP"),
            Txt(T_OfflineNotReadBack, {"TESTCHIP"}));
  p.in.chinese = true;
  EXPECT_EQ(p.Build(), OfflineBuildError::NotReadBack);
  EXPECT_EQ(p.builder->Detail(), "校验");
}

TEST(OfflineProject, RefusalsSayWhy) {
  struct Case {
    const char* what;
    std::function<void(Project&)> change;
    OfflineBuildError error;
    std::string name = "Line7";
  } cases[] = {
      {"no s.bin", [](Project& p) { p.serialCode.clear(); }, OfflineBuildError::SerialCodeMissing},
      {"short s.bin", [](Project& p) { p.serialCode.resize(6); }, OfflineBuildError::SerialCodeMissing},
      {"no algorithm", [](Project& p) { p.in.algorithmRead = false; }, OfflineBuildError::AlgorithmMissing},
      {"block 0", [](Project& p) { p.chip->WriteBlockSize = 0; }, OfflineBuildError::BadGeometry},
      {"name", [](Project&) {}, OfflineBuildError::NameTooLong, std::string(253, 'n')},
      {"name not GBK", [](Project&) {}, OfflineBuildError::TextNotGbk, "\xF0\x9F\x98\x80"},
      {"PLD key", [](Project& p) { p.chip->ChipType = "PLD/GAL", p.chip->SpecialKey = "GAL6001"; },
       OfflineBuildError::PldLayoutUnknown},
      {"PLD commands",
       [](Project& p) {
         p.chip->ChipType = "PLD/GAL", p.chip->SpecialKey = "GAL16V8";
         p.chip->Opcode[kOpProgram0] = 0x73;
       },
       OfflineBuildError::PldNewCommands},
      {"NAND", [](Project& p) { p.in.nandFlash = true; }, OfflineBuildError::NandSpareAreas},
      {"R5F byte", [](Project& p) { p.chip->SpecialKey = "R5F_POWERON_PARAMETER"; },
       OfflineBuildError::PowerOnByteMissing},
      {"ID patterns",
       [](Project& p) {
         p.chip->Opcode[kOpReadId] = 0x2A;
         p.chip->IdCount = 22;
         std::fill(p.chip->Ids.begin() + 1, p.chip->Ids.end(), p.chip->Ids[0]);
       },
       OfflineBuildError::CommandTooLong},
      {"steps",
       [](Project& p) {
         testing::AddZone(*p.chip, 3, 200, 0x3000);
         p.chip->Opcode[kOpProgram3] = 0x59;
         for (int i = 0; i < 90; ++i) p.in.configItems.push_back({"i", i, 1, 0, 0, true});
       },
       OfflineBuildError::TooManySteps},
      {"serial outside",
       [](Project& p) {
         p.in.serial.Exist = true;
         p.in.serial.Inc.BgnAdr = 0x19C2, p.in.serial.Inc.EndAdr = 0x19C5;
       },
       OfflineBuildError::SerialOutsideZone},
      // The programmer counts by one byte: 256 would count by 0, every chip the same number.
      {"serial step 256",
       [](Project& p) {
         p.in.serial.Exist = true;
         p.in.serial.Inc = {0x1010, 0x1013, 0, 1, 1, 256, 0, 0};
       },
       OfflineBuildError::SerialStepTooLarge},
      {"serial step below 0",
       [](Project& p) {
         p.in.serial.Exist = true;
         p.in.serial.Inc = {0x1010, 0x1013, 0, 1, 1, -1, 0, 0};
       },
       OfflineBuildError::SerialStepTooLarge},
      {"serial step 0",
       [](Project& p) {
         p.in.serial.Exist = true;
         p.in.serial.Inc = {0x1010, 0x1013, 0, 1, 1, 0, 0, 0};
       },
       OfflineBuildError::SerialStepZero},
  };
  for (const Case& c : cases) {
    Project p;
    c.change(p);
    EXPECT_EQ(p.Build(c.name), c.error) << c.what;
    EXPECT_TRUE(p.builder->Image().empty()) << c.what;
    EXPECT_FALSE(OfflineBuildMessage(c.error, p.builder->Detail()).empty());
  }
}

// A chip whose project would part from what the window does with it is refused when the project is
// made, and the message says why in either language: a static RAM (it keeps nothing once powered
// off), a chip whose calibration the window reads from each chip, an ID check that tolerates last
// bytes, a first parameter box the window verifies under masks, an MB95F security byte in a
// blank check in command form, a sector-by-sector erase without a sector size, and serial numbers
// that a plug-in works out for each chip (a project would give every chip the same number).
TEST(OfflineProject, ChipsTheProjectWouldHandleUnlikeTheWindowAreRefusedInEitherLanguage) {
  struct Case {
    const char* what;
    std::function<void(Project&)> change;
    OfflineBuildError error;
  } cases[] = {
      {"SRAM", [](Project& p) { p.chip->ChipType = "SRAM"; }, OfflineBuildError::SramLosesData},
      {"AVR calibration", [](Project& p) { p.chip->SpecialKey = "AVRCalibration"; }, OfflineBuildError::CalibrationPerChip},
      {"PIC calibration", [](Project& p) { p.chip->SpecialKey = "PICCalibration"; }, OfflineBuildError::CalibrationPerChip},
      {"five IDs",
       [](Project& p) {
         p.chip->Opcode[kOpReadId] = 0x2A;
         p.chip->IdCount = 5;
         for (int i = 1; i < 5; ++i) {
           p.chip->Ids[static_cast<std::size_t>(i)] = p.chip->Ids[0];
           p.chip->Ids[static_cast<std::size_t>(i)].Bytes[1] = 0x60 + i;
         }
       },
       OfflineBuildError::IdTolerance},
      {"masked box",
       [](Project& p) {
         p.chip->SpecialKey2 = "PIC16F716";
         testing::AddZone(*p.chip, 3, 2, 0x2007, true);
         p.chip->Opcode[kOpRead3] = 0x28, p.chip->Opcode[kOpProgram3] = 0x29;
         p.in.configItems = {{"configuration word", 0, 2, 0, 1, true}};
       },
       OfflineBuildError::MaskedVerify},
      {"MB95F security byte in commands",
       [](Project& p) {
         p.chip->SpecialKey2 = "X&MB95F_SECRET";
         p.chip->Zone[3].Begin = 0x1010;
         p.chip->Opcode[kOpRead0] = 0x62;
       },
       OfflineBuildError::SecurityByteBlank},
      {"sector erase without a size",
       [](Project& p) {
         p.chip->Opcode[kOpErase] = 0x6B;
         p.chip->EraseParamText = "00";
       },
       OfflineBuildError::BadEraseSectors},
      {"serial numbers from a plug-in",
       [](Project& p) {
         p.in.serial.Exist = p.in.serial.UseUserDll = true;
         p.in.serial.UserDllName = "SerialNumber/AsciiSerial.so";
       },
       OfflineBuildError::SerialFromPlugin},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Project p;
    c.change(p);
    ASSERT_EQ(p.Build(), c.error);
    EXPECT_TRUE(p.builder->Image().empty());
    const std::string chinese = OfflineBuildMessage(c.error, p.builder->Detail(), "TESTCHIP");
    EXPECT_EQ(chinese.rfind("无法为芯片 TESTCHIP 制作脱机工程: ", 0), 0u) << chinese;
    ASSERT_TRUE(LoadLanguageFile(ProgramFolder() / "Lang" / "ENU.lng"));
    const std::string english = OfflineBuildMessage(c.error, p.builder->Detail(), "TESTCHIP");
    UseBuiltInLanguage();
    EXPECT_EQ(english.rfind("No offline project can be made for chip TESTCHIP: ", 0), 0u) << english;
  }
  // The masked box is no reason when the project's verify does not compare it.
  Project after;
  after.chip->SpecialKey2 = "PIC16F716";
  testing::AddZone(*after.chip, 3, 2, 0x2007, true);
  after.chip->Opcode[kOpRead3] = 0x28, after.chip->Opcode[kOpProgram3] = 0x29;
  after.in.configItems = {{"configuration word", 0, 2, 1, 1, true}};
  EXPECT_EQ(after.Build(), OfflineBuildError::None);
  // A plug-in chosen and then cleared is no reason: the project carries the buffer as it is, with
  // no serial-number section.
  Project cleared;
  cleared.in.serial.UseUserDll = true;
  ASSERT_EQ(cleared.Build(), OfflineBuildError::None);
  EXPECT_FALSE(cleared.Read().serial);
  EXPECT_EQ(cleared.RunTexts(), (std::vector<std::string>{"Programming...", "Verifing..."}));
}

}  // namespace
}  // namespace fb
