// The road of one request, from a started main window: choose the chip in the chip browser, open
// an Intel HEX file, press Program in the main window and then in the program dialog. A picture
// of each stage goes to the test output folder.

#include <QFileDialog>
#include <QToolButton>
#include <filesystem>
#include <fstream>

#include "fusebay/chiptools/ui/frm_select.h"
#include "base/messages.h"
#include "base/testing/test_folder.h"
#include "fusebay/mainwindow/ui/tests/load_rig.h"
#include "fusebay/operations/ui/tests/program_dialog_rig.h"

namespace fb {
namespace {

using testing::Bytes;
using testing::LastLine;
using testing::SaveShot;

// Drives the whole programming path through the real windows against a simulated chip: select,
// load, program, then compare the socket with the file. Each modal answer is armed before the
// click that opens its dialog, and its handler must close that dialog for the click to return. The
// steps depend on each other, so a broken stage stops the test with ASSERT before later ones
// mislead.
TEST(ProgramRoad, SelectOpenAHexFileProgramAndSucceed) {
  testing::ProgramRig r;
  TfrmMain& w = r.rig.Start();
  SaveShot(w, "road-1-started");

  auto select = testing::ModalAnswer::For<TfrmSelect>([&](TfrmSelect& d) {
    testing::Named<QRadioButton>(d, "rbMCU")->click();
    testing::Named<QLineEdit>(d, "edtFind")->setText("89S52");
    SaveShot(d, "road-2-chip-browser");
    testing::Named<QPushButton>(d, "BtnOK")->click();
  });
  testing::Named<QToolButton>(w, "BtnSelect")->click();
  ASSERT_EQ(select->answered(), 1);
  ASSERT_EQ(w.pBasicInfo()->ChipName, "AT89S52");
  r.InsertBlankChip();
  r.Seat(40);
  SaveShot(w, "road-3-chip-selected");

  Bytes image(0x2000);
  // The i >> 8 term makes neighbouring 256-byte blocks differ, since i * 7 alone repeats every 256
  // bytes: offset 0 gives 0x00, offset 0x100 gives 0x01. A block stored at the wrong place
  // therefore shows.
  for (std::size_t i = 0; i < image.size(); ++i) image[i] = static_cast<std::uint8_t>(i * 7 + (i >> 8));
  const auto folder = testing::FreshTestFolder("road");
  const auto file = folder / "firmware.hex";
  // The stream is a temporary, so it is flushed and closed at the end of this statement, before
  // the load opens the file.
  std::ofstream(file, std::ios::binary) << testing::IntelHex(image);
  testing::LoadSettings load;
  const testing::LoadSeen seen = testing::RunLoadCommand([&] { w.Loading().OpenDataFile(); }, file, load);
  ASSERT_EQ(seen.answeredLoads, 1);
  EXPECT_EQ(seen.detected, lffIntelHex);
  // Checking the buffer here separates a loading error from a programming error at the socket
  // comparison below.
  ASSERT_EQ(r.BufferZone(0), image);
  SaveShot(w, "road-4-file-loaded");

  ASSERT_TRUE(testing::Named<QToolButton>(w, "BtnProgram")->isEnabled());
  bool ran = false;
  auto program = testing::ModalAnswer::For<TfrmProgram>([&](TfrmProgram& d) {
    const testing::ProgramControls ui(d);
    SaveShot(d, "road-5-program-dialog");
    ui.BtnProgram->click();
    ran = true;
    EXPECT_TRUE(LastLine(d).starts_with(CategoryLine(kCategorySuccess, Msg(S_Time)))) << LastLine(d);
    EXPECT_EQ(ui.edCNT->text(), "1");
    EXPECT_EQ(ui.ProgressBar->Progress(), ui.ProgressBar->MaxValue());
    EXPECT_TRUE(ui.BtnProgram->isEnabled());
    SaveShot(d, "road-6-program-success");
    ui.BtnCancel->click();
  });
  testing::Named<QToolButton>(w, "BtnProgram")->click();
  ASSERT_EQ(program->answered(), 1);
  EXPECT_TRUE(ran);
  EXPECT_EQ(r.SocketZone(0, image.size()), image) << "the file's bytes are in the chip";
  EXPECT_EQ(r.Light(), 4);
  SaveShot(w, "road-7-after-program");
}

}  // namespace
}  // namespace fb
