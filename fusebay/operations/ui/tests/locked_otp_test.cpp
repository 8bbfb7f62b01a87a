// A25L016 with its one-time-programmable sector locked for good, programmed with the sector's box
// unticked: the status bytes go to the chip after the list, and the chip refuses the lock bit set
// again. The window says the chip is protected instead of claiming the run.

#include <QCheckBox>
#include <QPushButton>

#include "base/messages.h"
#include "fusebay/operations/operation_list.h"
#include "fusebay/operations/ui/tests/catalogue_chip_runs.h"
#include "fusebay/operations/ui/tests/read_dialog_rig.h"

namespace fb {
namespace {

using testing::Bytes;
using testing::Named;

TEST(LockedOtp, ProgrammingOverALockedOtpBitSaysTheChipIsProtected) {
  testing::ReadDialogRig r(testing::MatchingSocket());
  TfrmMain& w = r.rig.Start();
  {
    testing::ModalWatch notices;
    ASSERT_EQ(w.SelectChip("AMIC", "A25L016"), 1);
  }
  const Bytes data = r.FillBuffer(5);
  const std::vector<std::uint32_t> withVerify = {opErase, opProgram, opVerify, kOperationListEnd};
  const std::vector<std::uint32_t> withoutVerify = {opErase, opProgram, kOperationListEnd};
  for (const auto* list : {&withVerify, &withoutVerify}) {
    SCOPED_TRACE(list->size());
    OperationCodes codes = EmptyOperationList();
    std::copy(list->begin(), list->end(), codes.begin());
    w.State().OperationList = codes;
    // The sector locked: bit 0 of the second status byte cleared.
    r.SocketWrite(3, 1, {0xFE});
    ASSERT_TRUE(r.WithProgramDialog([&](TfrmProgram& d) {
      const testing::ProgramControls ui(d);
      ui.ckbParameter1->setChecked(false);  // the OTP sector
      ui.BtnProgram->click();
      EXPECT_TRUE(testing::LastLine(d).starts_with(testing::ErrorLineStart(ec::ChipProtected))) << testing::LastLine(d);
      EXPECT_EQ(ui.edCNT->text(), "0") << "no chip counted";
      ui.BtnCancel->click();
    }));
    EXPECT_EQ(r.SocketZone(3, 2)[1] & 1, 0) << "the lock stays";
  }
}

}  // namespace
}  // namespace fb
