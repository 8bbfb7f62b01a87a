/*
 * Checks the text entries, each a title with a list of lines, that are built for a project, the
 * serial number settings and the chip's configuration items. The expected entries are written out
 * whole, so the order of the lines and the absence of optional ones are tested along with the
 * wording. Fixed words are taken from Msg.
 */
#include "fusebay/mainwindow/explorer_info.h"

#include <gtest/gtest.h>

#include "base/messages.h"

namespace fb {
namespace {

TEST(ExplorerInfoTest, ProjectNameIsThePathAfterEitherSeparator) {
  // The cut is at the last separator of either kind, so a path mixing both still gives y.prj, and
  // one ending in a separator gives an empty name.
  const std::pair<const char*, const char*> cases[] = {
      {"/home/a/b.prj", "b.prj"}, {"C:\\p\\x.prj", "x.prj"}, {"dir\\sub/y.prj", "y.prj"}, {"bare.prj", "bare.prj"},
      {"end/", ""}};
  for (auto [path, name] : cases) EXPECT_EQ(ProjectNameOf(path), name) << path;
}

TEST(ExplorerInfoTest, ProjectEntryHasItsDescriptionOnlyWhenThereIsOne) {
  ProjectStateGroup p;
  EXPECT_EQ(ProjectInfoEntry("/x/a.prj", p, "2026.12.14", "01 02 03 04"),
            (ExplorerEntry{"a.prj", {"Modify: 2026.12.14", "CRC: 01 02 03 04", Msg(S_UnProtectMode)}}));
  // With a description set, it becomes the first line, ahead of the date.
  p.ProjectDescription = "batch 7";
  p.ProtectMode = true;
  EXPECT_EQ(ProjectInfoEntry("a.prj", p, "d", "c"),
            (ExplorerEntry{"a.prj", {"batch 7", "Modify: d", "CRC: c", Msg(S_ProtectMode)}}));
  EXPECT_EQ(ProjectInfoEntry("a.prj", p, "d", std::nullopt),
            (ExplorerEntry{"a.prj", {"batch 7", "Modify: d", Msg(S_ProtectMode)}}))
      << "no CRC line without a CRC";
}

TEST(ExplorerInfoTest, SerialNumberEntryByTheSettingsAndTheRememberedDialog) {
  SnSettingsGroup sn;
  tgFormOption r;
  EXPECT_EQ(SerialNumberInfoEntry(sn, r, {}), (ExplorerEntry{Msg(S_SN_DefaultAlgo), {Msg(S_SerialNumber_Close)}}));

  sn.UseUserDll = true;
  sn.UserDllName = "/opt/fb/SN/serial.so";
  EXPECT_EQ(SerialNumberInfoEntry(sn, r, {}), (ExplorerEntry{Msg(S_SN_UserAlgo), {"serial.so"}}));

  // Clears the user DLL settings, so the default algorithm is named again, now with Exist set.
  sn = {};
  sn.Exist = true;
  // The remembered index 1 selects the second zone name passed in, "Data" below.
  ASSERT_TRUE(r.Add(ControlKind::ComboBox, "cmbZone", 1));
  ASSERT_TRUE(r.Add(ControlKind::Edit, "edBgn", 0, "0010"));
  ASSERT_TRUE(r.Add(ControlKind::Edit, "edEnd", 0, "0013"));
  ASSERT_TRUE(r.Add(ControlKind::Edit, "edStep", 0, "1"));
  // Of the two radio buttons the one holding 1 decides the style line, here decimal. A check box
  // holding 0, as ckbHeiByte does, adds no line.
  ASSERT_TRUE(r.Add(ControlKind::RadioButton, "rdbHex", 0));
  ASSERT_TRUE(r.Add(ControlKind::RadioButton, "rdbDec", 1));
  ASSERT_TRUE(r.Add(ControlKind::CheckBox, "ckbFromHei", 1));
  ASSERT_TRUE(r.Add(ControlKind::CheckBox, "ckbHeiByte", 0));
  EXPECT_EQ(SerialNumberInfoEntry(sn, r, {"Code", "Data"}),
            (ExplorerEntry{Msg(S_SN_DefaultAlgo),
                           {"Data", "0010~0013", Msg(S_SN_Step) + ":1", Msg(S_SN_DecStyle), Msg(S_SN_INCFormHei)}}));
  // A remembered zone the chip no longer has shows an empty zone line, never a stray item.
  EXPECT_EQ(SerialNumberInfoEntry(sn, r, {"Code"}).lines.front(), "");
}

TEST(ExplorerInfoTest, ConfigEntriesKeepTheirPlacesAndSurviveBadCodes) {
  EXPECT_TRUE(ConfigInfoEntries("").empty());
  // Items end with "||"; the name stops at "(" or ":", and the values after the colon are split at
  // ";". The closing "||" adds no fifth item.
  const auto e = ConfigInfoEntries(
      "WDT(0-1)<1>:On;Off;||Hidden(1-1)<8>:a;||Bad(2-1)<zz>:x;y;||NoParen:v;||");
  ASSERT_EQ(e.size(), 4u);
  EXPECT_EQ(e[0], (ExplorerEntry{"WDT", {"On", "Off"}}));
  EXPECT_EQ(e[1], ExplorerEntry{}) << "values hidden: the item keeps its place, empty";
  EXPECT_EQ(e[2], (ExplorerEntry{"Bad", {"x", "y"}})) << "a malformed code shows what parses";
  EXPECT_EQ(e[3], (ExplorerEntry{"NoParen", {"v"}}));
}

}  // namespace
}  // namespace fb
