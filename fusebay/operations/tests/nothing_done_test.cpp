// Nothing is reported done that was not done, on the simulated programmer: a run that programs
// but writes nothing is refused before its first step on every engine and every caller of it, a
// DS2460 secret that is not in use is neither written nor confirmed, and a verify that compares
// nothing fails and says why.

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "base/messages.h"
#include "fusebay/link/feedback.h"
#include "fusebay/operations/guide_run.h"
#include "fusebay/operations/one_touch_run.h"
#include "fusebay/operations/read_run.h"
#include "fusebay/operations/tests/engine_rig.h"
#include "tools/catalog_compiler/catalog_source.h"

namespace fb::nothing_done {
namespace {

using testing::EngineRig;
using Bytes = std::vector<std::uint8_t>;

std::string Status(const std::string& text) { return CategoryLine(kCategoryStatus, text); }

OperationCodes List(std::initializer_list<std::uint32_t> codes) {
  OperationCodes list = EmptyOperationList();
  std::copy(codes.begin(), codes.end(), list.begin());
  return list;
}

// A configuration item's box, ticked or not.
TContentBox ItemBox(std::uint32_t address, std::uint32_t length, const char* code, bool ticked) {
  TContentBox b;
  b.Checked = ticked;
  b.Tag = kTagConfigItem + address * 4096 + length;
  b.Hint = code;
  return b;
}

// A catalogue chip in the socket, the pin test left to the dialogs.
struct Rig {
  Rig(const char* chip, const char* maker) {
    e.z.Select(chip, maker);
    e.state().Settings.PinsCheck = false;
  }
  Bytes Socket(int zone, std::uint32_t length) { return e.rig().SocketBytes(zone, 0, length); }
  // One press of the read dialog's run, in the settings' mode.
  ErrorCode Verify(const ReadSettings& s) {
    CReadRun run(ReadRunLinks{.app = e.rig().app.ctx, .comm = e.comm(), .buffer = e.z.buffer, .hintBar = e.status,
                              .progressBar = &e.progress, .showReport = nullptr});
    return run.Run(s).code;
  }
  EngineRig e;
};

// AT89S52 in PLCC44, programmed and locked: with every content box unticked, a list that erases,
// programs and locks is refused before its erase, by the program dialog's engine, the one-touch
// run and the batch wizard's engine alike; so is a PLD run. A list without Program still runs.
TEST(NothingDone, ARunThatWritesNothingIsRefusedBeforeItsFirstStep) {
  Rig r("AT89S52@PLCC44", "ATMEL");
  EngineRig& e = r.e;
  const Bytes code = e.FillZone(0, 0x2000, 3);
  const std::uint8_t lock = 0x00;  // external execution disabled
  ASSERT_TRUE(e.z.buffer.StoreData(3, 0, 1, &lock));
  CProgramModule& engine = e.Build(true);
  ProgramSettings s = EngineRig::CodeRange("0", "1FFF", {opErase, opReadId, opProgram, opVerify, opProtect});
  s.ParameterBoxes[0] = ItemBox(0, 1, "1", true);
  engine.SetSettings(s);
  ASSERT_EQ(engine.RunOperations(1), ec::Ok);
  ASSERT_TRUE(e.rig().unit().State().socket.protect);
  ASSERT_EQ(r.Socket(0, 0x2000), code);
  e.host.erases.clear();

  ProgramSettings nothing = s;
  nothing.CodeBox.Checked = false;
  nothing.ParameterBoxes[0].Checked = false;
  // A code range with no byte of the chip in it is as much nothing as a range not ticked.
  ProgramSettings pastEnd = s;
  pastEnd.BeginText = "30000";
  pastEnd.EndText = "3FFFF";
  pastEnd.ParameterBoxes[0].Checked = false;
  for (const auto& [settings, refusal] : {std::pair{nothing, ec::NothingToProgram}, std::pair{pastEnd, ec::RangePastEnd}}) {
    struct Caller {
      const char* name;
      std::function<ErrorCode()> run;
    } callers[] = {
        {"program dialog",
         [&] {
           engine.SetSettings(settings);
           return engine.RunOperations(1);
         }},
        {"one touch",
         [&] {
           COneTouchRun run(OneTouchLinks{e.rig().app.ctx, e.comm(), &engine, e.log, e.progress});
           OneTouchRequest request;
           request.content = settings;
           request.counterText = "0";
           LayoutOperations(e.info(), true, SerialNumberSource::Off, request.boxes);
           for (OneTouchBox b : {OneTouchBox::Erase, OneTouchBox::ReadId, OneTouchBox::Program, OneTouchBox::Verify,
                                 OneTouchBox::Protect})
             request.boxes[b].ticked = true;
           std::string counter = "0";
           const ErrorCode code = run.RunOnce(request, counter).code;
           EXPECT_EQ(counter, "0") << "no chip counted";
           return code;
         }},
        {"batch wizard",
         [&] {
           CGuideMemoryEngine guide(e.rig().app.ctx, engine, e.log);
           guide.SetSettings(settings);
           std::string detail;
           return guide.RunChip(1, detail);
         }},
    };
    for (const Caller& c : callers) {
      SCOPED_TRACE(c.name);
      e.log.lines.clear();
      EXPECT_EQ(c.run(), refusal);
      EXPECT_TRUE(e.host.erases.empty()) << "no erase ran";
      EXPECT_EQ(r.Socket(0, 0x2000), code) << "the chip keeps what it held";
      EXPECT_TRUE(e.rig().unit().State().socket.protect);
      EXPECT_FALSE(e.rig().unit().State().chipPowered);
    }
  }

  // Erasing alone is what such a list asks for.
  nothing.Operations = List({opErase});
  engine.SetSettings(nothing);
  EXPECT_EQ(engine.RunOperations(1), ec::Ok);
  EXPECT_EQ(e.host.erases.size(), 1u);

  // A PLD run with neither its rows nor its security fuse ticked.
  Rig gal("GAL16V8", "LATTICE");
  CFuseMap fuses;
  auto pld = gal.e.BuildPld(fuses);
  TContentBox none, sound;
  pld->SetContentBoxes(none, none, sound);
  pld->OperationList = List({opErase, opProgram, opVerify});
  EXPECT_EQ(pld->RunOperations(), ec::NothingToProgram);
  EXPECT_TRUE(gal.e.host.erases.empty());
}

// The chips of the default catalogue.
std::vector<catalog::ChipSource> CatalogueChips() {
  catalog::CatalogSource source;
  std::string error;
  const char* root = std::getenv("FB_SOURCE_DIR");
  EXPECT_TRUE(root && catalog::LoadCatalogSources(std::filesystem::path(root) / "data" / "catalog", source, &error))
      << error;
  EXPECT_GE(source.chips.size(), 30u);
  return source.chips;
}

// The chip's engine (a PLD's own for a PLD) run over list with every content box unticked.
ErrorCode RunWithNothingTicked(EngineRig& e, const OperationCodes& list) {
  if (e.info().Rules.Pld()) {
    CFuseMap fuses;
    auto pld = e.BuildPld(fuses);
    TContentBox none;
    pld->SetContentBoxes(none, none, none);
    pld->OperationList = list;
    return pld->RunOperations();
  }
  CProgramModule& engine = e.Build();
  ProgramSettings nothing = EngineRig::CodeRange("0", "0", {});
  nothing.CodeBox.Checked = false;
  nothing.Operations = list;
  engine.SetSettings(nothing);
  return engine.RunOperations(1);
}

// Every chip of the catalogue: with nothing ticked, a list that erases and programs sends the chip
// nothing at all.
TEST(NothingDone, NoChipOfTheCatalogueIsErasedForARunThatWritesNothing) {
  for (const catalog::ChipSource& c : CatalogueChips()) {
    SCOPED_TRACE(c.name);
    Rig r(c.name.c_str(), c.maker.c_str());
    EngineRig& e = r.e;
    EXPECT_EQ(RunWithNothingTicked(e, List({opUnProtect, opErase, opReadId, opBlank, opProgram, opVerify, opProtect})),
              ec::NothingToProgram);
    EXPECT_TRUE(e.host.erases.empty());
    EXPECT_TRUE(e.rig().link.transfers.empty()) << "nothing sent to the programmer";
  }
}

// Every chip of the catalogue, with nothing ticked: a list that reads the ID and erases before it
// verifies, or before it blank-checks, sends the chip nothing, for the verify would compare nothing
// and the blank check check nothing. The engine says why.
TEST(NothingDone, NoChipOfTheCatalogueIsAskedAnythingForARunThatChecksOrDoesNothing) {
  for (const catalog::ChipSource& c : CatalogueChips()) {
    SCOPED_TRACE(c.name);
    Rig r(c.name.c_str(), c.maker.c_str());
    EngineRig& e = r.e;
    // The HCS301 offers nothing that can be read back, ticked or not.
    const bool hcs301 = c.name == "HCS301";
    struct Row {
      const char* what;
      OperationCodes list;
      ErrorCode refusal;
    } rows[] = {
        {"verify", List({opReadId, opErase, opVerify}), hcs301 ? ec::NotReadBack : ec::NothingToVerify},
        {"blank", List({opReadId, opErase, opBlank}), hcs301 ? ec::NotBlankChecked : ec::NothingToBlank},
        {"read", List({opReadId, opErase, opRead}), ec::NothingToRead},
    };
    for (const Row& row : rows) {
      SCOPED_TRACE(row.what);
      // Compared by its CRC while it is programmed: its list has no Verify step to refuse.
      if (row.list[2] == opVerify && !e.info().Capabilities.verifyStep) continue;
      // A PLD's list has no Read step.
      if (row.list[2] == opRead && e.info().Rules.Pld()) continue;
      EXPECT_EQ(RunWithNothingTicked(e, row.list), row.refusal);
      EXPECT_TRUE(e.host.erases.empty());
      EXPECT_TRUE(e.rig().link.transfers.empty()) << "nothing sent to the programmer";
    }
  }
}

// The read dialog's run with nothing ticked: a read that would read nothing and a blank check that
// would check nothing are refused with their reason before the chip is asked anything, the pin
// check included; the HCS301, whose words cannot be read back, is never blank-checked.
TEST(NothingDone, AReadOrBlankCheckOfNothingIsRefusedBeforeThePinCheck) {
  struct Case {
    const char* chip;
    const char* maker;
    ReadMode mode;
    ErrorCode refusal;
    TextId text;
  } cases[] = {
      {"AT24C02", "ATMEL", ReadMode::Read, ec::NothingToRead, T_NothingToRead},
      {"AT24C02", "ATMEL", ReadMode::Blank, ec::NothingToBlank, T_NothingToBlank},
      {"PIC16F628A", "MICROCHIP", ReadMode::Blank, ec::NothingToBlank, T_NothingToBlank},
      {"HCS301", "MICROCHIP", ReadMode::Blank, ec::NotBlankChecked, T_NotBlankChecked},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.chip) + (c.mode == ReadMode::Read ? " read" : " blank"));
    Rig r(c.chip, c.maker);
    r.e.state().Settings.PinsCheck = true;
    ReadSettings s;
    s.Mode = c.mode;
    s.CodeBox.Checked = false;
    s.BeginText = "0";
    s.EndText = "F";
    EXPECT_EQ(r.Verify(s), c.refusal);
    EXPECT_EQ(r.e.status.Last(), CategoryLine(kCategoryError, " " + Txt(c.text)));
    EXPECT_EQ(r.e.host.programmerStates.back(), 2) << "the failed light";
    EXPECT_TRUE(r.e.rig().link.transfers.empty()) << "nothing sent to the programmer";
  }
}

// One Touch with no operation ticked, Run twice, and the batch wizard with an empty list: refused
// before the pin check, nothing sent, no chip counted; on a memory chip and on a PLD.
TEST(NothingDone, ARunWithNoOperationTickedCountsNoChip) {
  for (const auto& [chip, maker] : {std::pair{"AT24C02", "ATMEL"}, std::pair{"GAL16V8", "LATTICE"}}) {
    SCOPED_TRACE(chip);
    Rig r(chip, maker);
    EngineRig& e = r.e;
    e.state().Settings.PinsCheck = true;
    CProgramModule& engine = e.Build(true);
    CFuseMap fuses;
    auto pld = e.info().Rules.Pld() ? e.BuildPld(fuses) : nullptr;
    COneTouchRun run(OneTouchLinks{e.rig().app.ctx, e.comm(), pld ? nullptr : &engine, e.log, e.progress, pld.get()});
    OneTouchRequest request;
    request.content = EngineRig::CodeRange(
        "0", "FF", {});  // every content box ticked, as the dialog ticks them
    request.counterText = "7";
    LayoutOperations(e.info(), true, SerialNumberSource::Off, request.boxes);
    for (int press = 1; press <= 2; ++press) {
      SCOPED_TRACE(press);
      e.log.lines.clear();
      std::string counter = request.counterText;
      const OneTouchOutcome out = run.RunOnce(request, counter);
      EXPECT_EQ(out.code, ec::NothingToRun);
      EXPECT_EQ(out.end, OneTouchOutcome::End::RunRefused);
      EXPECT_TRUE(out.errorSound);
      EXPECT_EQ(counter, "7") << "no chip counted";
      ASSERT_EQ(e.log.lines.size(), 1u);
      EXPECT_EQ(e.log.lines[0].text, Txt(T_NothingToRun));
      EXPECT_EQ(e.host.programmerStates.back(), 2) << "the failed light";
      EXPECT_TRUE(e.rig().link.transfers.empty()) << "nothing sent to the programmer, the pin check included";
    }
    if (pld) continue;
    CGuideMemoryEngine guide(e.rig().app.ctx, engine, e.log);
    guide.SetSettings(request.content);
    EXPECT_EQ(guide.BatchRefusal(), ec::NothingToRun);
  }
}

// DS2460 with its secrets typed and "Secret in use: None": the secrets' box writes nothing, so a
// run that ticks only it is refused and counts nothing; with the code as well the code is written
// but the verify does not pass; without the secrets' box nothing about them is asked.
TEST(NothingDone, ADs2460SecretNotInUseIsNeitherWrittenNorConfirmed) {
  Rig r("DS2460", "MAXIM");
  EngineRig& e = r.e;
  for (std::uint32_t i = 0; i < 24; ++i) {
    const auto b = static_cast<std::uint8_t>(0x41 + i);
    ASSERT_TRUE(e.z.buffer.StoreData(3, 8 + i, 1, &b));
  }
  const Bytes code = e.FillZone(0, 112, 5);
  const TContentBox secrets = ItemBox(8, 0x18, "239", true), inUse = ItemBox(0x20, 1, "0", true);
  CProgramModule& engine = e.Build();
  auto run = [&](bool withCode, bool withSecrets) {
    ProgramSettings s = EngineRig::CodeRange("80", "EF", {opProgram, opVerify});
    s.CodeBox.Checked = withCode;
    if (withSecrets) s.ParameterBoxes = {secrets, inUse, {}, {}};
    engine.SetSettings(s);
    e.status.lines.clear();
    return engine.RunOperations(1);
  };

  EXPECT_EQ(run(false, true), ec::NothingToProgram);
  EXPECT_TRUE(e.rig().unit().State().socket.secret.empty());
  EXPECT_EQ(r.Socket(0, 112), Bytes(112, 0xFF));

  EXPECT_EQ(run(true, true), ec::NoSecretInUse);
  EXPECT_EQ(r.Socket(0, 112), code);
  EXPECT_TRUE(e.rig().unit().State().socket.secret.empty());

  EXPECT_EQ(run(true, false), ec::Ok) << e.status.Last();

  // The verify command over the secrets' box does not pass either, and says why.
  ReadSettings v;
  v.Mode = ReadMode::Verify;
  v.ParameterBoxes[0] = secrets;
  e.status.lines.clear();
  EXPECT_EQ(r.Verify(v), ec::NoSecretInUse);
  EXPECT_EQ(e.status.Last(), CategoryLine(kCategoryError, " " + Txt(T_NoSecretInUse)));
}

// A verify that compares nothing is a failure that says so: the HCS301's encoder words cannot be
// read back (its verify command and a verify-only run fail; a program run says so in place of
// "passed" and goes on), and a chip whose code box is unticked fails for want of anything ticked.
TEST(NothingDone, AVerifyThatComparesNothingFailsAndSaysWhy) {
  Rig hcs("HCS301", "MICROCHIP");
  EngineRig& e = hcs.e;
  Bytes words(24);
  for (std::size_t i = 0; i < words.size(); ++i) words[i] = static_cast<std::uint8_t>(0xA0 + i);
  ASSERT_TRUE(e.z.buffer.StoreData(3, 0, 24, words.data()));
  const TContentBox encoder = ItemBox(0, 0x18, "29", true);

  ReadSettings v;
  v.Mode = ReadMode::Verify;  // the form offers no item for a verify, and no code zone
  EXPECT_EQ(hcs.Verify(v), ec::NotReadBack);
  EXPECT_EQ(e.status.Last(), CategoryLine(kCategoryError, " " + Txt(T_NotReadBack)));
  EXPECT_EQ(e.host.programmerStates.back(), 2) << "the failed light";

  CProgramModule& engine = e.Build();
  ProgramSettings s;
  s.ParameterBoxes[0] = encoder;
  s.Operations = List({opVerify});
  engine.SetSettings(s);
  EXPECT_EQ(engine.RunOperations(1), ec::NotReadBack);

  s.Operations = List({opProgram, opVerify});
  engine.SetSettings(s);
  e.status.lines.clear();
  ASSERT_EQ(engine.RunOperations(1), ec::Ok) << e.status.Last();
  EXPECT_EQ(hcs.Socket(3, 24), words);
  const std::vector<std::string> lines = e.Lines();
  EXPECT_EQ(lines.back(), Status(" " + Txt(T_ProgrammedNotCompared)));
  EXPECT_EQ(std::count(lines.begin(), lines.end(), Status(Msg(S_VerifyOver) + Msg(S_VerifyOK))), 0);

  // Something the chip could compare, but none of it ticked.
  Rig eeprom("AT24C02", "ATMEL");
  ReadSettings unticked = v;
  unticked.BeginText = "0";
  unticked.EndText = "FF";
  EXPECT_EQ(eeprom.Verify(unticked), ec::NothingToVerify);
  EXPECT_EQ(eeprom.e.status.Last(), CategoryLine(kCategoryError, " " + Txt(T_NothingToVerify)));
  CProgramModule& verifier = eeprom.e.Build();
  ProgramSettings only = EngineRig::CodeRange("0", "FF", {opVerify});
  only.CodeBox.Checked = false;
  verifier.SetSettings(only);
  EXPECT_EQ(verifier.RunOperations(1), ec::NothingToVerify);
}

}  // namespace
}  // namespace fb::nothing_done
