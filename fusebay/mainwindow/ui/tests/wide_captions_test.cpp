// The main window and its dialogs with every caption half as wide again, as English captions
// are: no label or button may cut its text.

#include "fusebay/link/basic_info.h"
#include "fusebay/mainwindow/ui/fm_hispeed.h"
#include "fusebay/mainwindow/ui/fm_tiny_interface.h"
#include "fusebay/mainwindow/ui/frm_float_info.h"
#include "fusebay/mainwindow/ui/frm_input_secret.h"
#include "fusebay/mainwindow/ui/frm_load_option.h"
#include "fusebay/mainwindow/ui/frm_type.h"
#include "fusebay/mainwindow/ui/tests/family_catalog.h"
#include "fusebay/mainwindow/ui/tests/main_window_rig.h"

namespace fb {
namespace {

using testing::CaptionsFitWhenWide;
using testing::MainWindowRig;

TEST(WideCaptions, MainWindow) {
  testing::FamilyCatalog catalog;
  ASSERT_TRUE(catalog.ok) << catalog.error;
  MainWindowRig rig;
  TfrmMain& w = rig.Start();
  // A chip that shows most operation buttons and the download-connector button.
  ASSERT_EQ(w.SelectChip("PHILIPS", "P89LPC932"), 1);
  ASSERT_EQ(w.pBasicInfo()->ChipName, "P89LPC932");
  testing::Pump();
  EXPECT_TRUE(CaptionsFitWhenWide(w, "main-window-wide"));
}

TEST(WideCaptions, DialogsOfTheMainWindow) {
  MainWindowRig rig;
  TfrmMain& w = rig.Start();
  LoadOptionHost host{w.pBasicInfo(), &w.State(), &testing::HexView(w).Buffer(), w.Context().prompt, nullptr};
  TfrmLoadOption load(host, &w);
  EXPECT_TRUE(CaptionsFitWhenWide(load, "load-option-wide"));
  TfrmType model;
  EXPECT_TRUE(CaptionsFitWhenWide(model));
  TfrmInputSecret password(w.State().ProjectState, *w.Context().prompt, &w);
  EXPECT_TRUE(CaptionsFitWhenWide(password));
  TfmTinyInterface pins(&w);
  pins.SetConnector(1, "IDC10_ICP900");
  EXPECT_TRUE(CaptionsFitWhenWide(pins));
  for (int kind : {0, 1}) {
    TfmHispeed notice(&w);
    notice.SetNoticeKind(kind);
    EXPECT_TRUE(CaptionsFitWhenWide(notice)) << kind;
  }
  TfrmFloatInfo wait;
  EXPECT_TRUE(CaptionsFitWhenWide(wait));
}

}  // namespace
}  // namespace fb
