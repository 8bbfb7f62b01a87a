// Which dialog each operation command opens for each kind of chip: the first matching row wins.

#include <gtest/gtest.h>

#include "fusebay/link/basic_info.h"
#include "fusebay/mainwindow/operation_routes.h"

namespace fb {
namespace {

// The three texts are set before UpdateRules runs, so whatever it works out rests on them and not
// on the empty defaults. A chip changed afterwards needs the call again.
CBasicInfo Chip(const char* type, const char* family, const char* name = "X") {
  CBasicInfo c;
  c.ChipType = type;
  c.Family = family;
  c.ChipName = name;
  c.UpdateRules();
  return c;
}

// Each row pairs a command and a chip with the whole expected route. Several chips fit more than
// one dialog on purpose, so moving a more general row ahead of a special one shows up here.
TEST(OperationRoutes, EachCommandOpensTheFirstMatchingDialog) {
  using D = OperationDialog;
  using C = OperationCommand;
  const CBasicInfo memory = Chip("EEPROM", "24Cxx");
  const CBasicInfo pld = Chip("PLD/GAL", "P89LPC9xx");  // the chip type is tested before the family
  const CBasicInfo lpc = Chip("MCU", "P89LPC9xx", "P89LPC932");
  // Verify splits this family by name: P89LPC954A1 goes to VerifyLPC954 in spite of the letters
  // after 954, while P89LPC95, one character short, falls back to Verify900.
  const CBasicInfo lpc954 = Chip("MCU", "P89LPC9xx", "P89LPC954A1");
  const CBasicInfo shortName = Chip("MCU", "P89LPC9xx", "P89LPC95");
  // The 954 name counts only together with its family. Under AVR the same name has to end at the
  // common Read dialog.
  const CBasicInfo other954 = Chip("MCU", "AVR", "P89LPC954");
  const CBasicInfo plugin = Chip("PLD/GAL", "P89V5xX2");
  struct Row {
    const char* what;
    C command;
    // The row keeps a reference. The temporary chip of the family row lives as long as the array
    // only because aggregate brace initialisation extends it; giving Row a constructor would leave
    // that reference dangling.
    const CBasicInfo& chip;
    D dialog;
    // An empty value is an expectation, not a wildcard: it equals only a route without a tag.
    // Blank and verify of a PLD share the ReadPLD dialog and differ just in tag and record, so
    // both are compared.
    std::optional<int> tag;
    std::optional<FormOptionIndex> record;
  } rows[] = {
      {"read, plug-in chip before PLD", C::Read, plugin, D::PluginRead, std::nullopt, std::nullopt},
      {"read PLD", C::Read, pld, D::ReadPLD, kTagRead, foReadPLD},
      {"read LPC900", C::Read, lpc, D::Read900, std::nullopt, foRead900},
      {"read memory", C::Read, memory, D::Read, kTagRead, foRead},
      {"program PLD", C::Program, pld, D::ProgramPLD, std::nullopt, foProgramPLD},
      {"program memory", C::Program, memory, D::Program, kTagProgram, foProgram},
      {"program LPC900", C::Program, lpc, D::Program, kTagProgram, foProgram},
      {"automatic program of a PLD", C::AutoProgram, pld, D::Program, kTagAutoProgram, foProgram},
      {"blank PLD", C::Blank, pld, D::ReadPLD, kTagBlank, foBlankPLD},
      {"blank LPC900", C::Blank, lpc, D::Read, kTagBlank, foBlank},
      {"verify plug-in chip", C::Verify, plugin, D::PluginVerify, std::nullopt, std::nullopt},
      {"verify PLD", C::Verify, pld, D::ReadPLD, kTagVerify, foVerifyPLD},
      {"verify LPC954 variant", C::Verify, lpc954, D::VerifyLPC954, std::nullopt, std::nullopt},
      {"verify LPC900 short name", C::Verify, shortName, D::Verify900, std::nullopt, foVerify900},
      {"verify 954 name of another family", C::Verify, other954, D::Read, kTagVerify, foVerify},
      {"verify memory", C::Verify, memory, D::Read, kTagVerify, foVerify},
      {"erase LPC900", C::Erase, lpc, D::Erase900, std::nullopt, std::nullopt},
      {"erase: only the family counts", C::Erase, Chip("PLD/GAL", "GAL"), D::Erase, std::nullopt, std::nullopt},
      {"one-touch of a PLD", C::OneTouch, pld, D::OneTouchPLD, std::nullopt, foOneTouch},
      {"one-touch of a memory chip", C::OneTouch, memory, D::OneTouch, std::nullopt, foOneTouch},
      {"batch", C::Batch, memory, D::ProgramGuide, std::nullopt, foProgramGuide},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    const OperationRoute route = RouteFor(r.command, r.chip);
    EXPECT_EQ(route.dialog, r.dialog);
    EXPECT_EQ(route.tag, r.tag);
    EXPECT_EQ(route.record, r.record);
  }
}

// The flags differ between rows of one command: reading a memory chip has the project tests and
// the read-only question, a PLD only the tests, a plug-in chip not even those.
TEST(OperationRoutes, PreChecksAndFocusBelongToTheirRows) {
  const CBasicInfo memory = Chip("EEPROM", "24Cxx");
  const OperationRoute read = RouteFor(OperationCommand::Read, memory);
  EXPECT_TRUE(read.projectTests);
  EXPECT_TRUE(read.readOnlyQuestion);
  EXPECT_TRUE(read.showOperation);
  EXPECT_FALSE(RouteFor(OperationCommand::Read, Chip("PLD/GAL", "G")).readOnlyQuestion);
  EXPECT_TRUE(RouteFor(OperationCommand::Read, Chip("PLD/GAL", "G")).projectTests);
  EXPECT_FALSE(RouteFor(OperationCommand::Read, Chip("MCU", "P89V5xX2")).projectTests);
  // A scoped enum has no stream output of its own, hence the cast to int in the failure text.
  for (OperationCommand c : {OperationCommand::Program, OperationCommand::Blank, OperationCommand::Verify,
                             OperationCommand::Erase, OperationCommand::Batch})
    EXPECT_FALSE(RouteFor(c, memory).projectTests) << int(c);
  EXPECT_TRUE(RouteFor(OperationCommand::OneTouch, memory).projectTests);
  EXPECT_FALSE(RouteFor(OperationCommand::OneTouch, memory).focusBuffer);
  EXPECT_TRUE(RouteFor(OperationCommand::Verify, Chip("MCU", "P89LPC9xx", "P89LPC954")).focusBeforeDelete);
  EXPECT_TRUE(RouteFor(OperationCommand::Program, memory).tagAfterRestore);
  EXPECT_TRUE(RouteFor(OperationCommand::AutoProgram, memory).autoProgramWarning);
  EXPECT_TRUE(RouteFor(OperationCommand::Batch, memory).pinCheckQuestion);
}

}  // namespace
}  // namespace fb
