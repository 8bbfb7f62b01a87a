#include <gtest/gtest.h>

#include "fusebay/buffer/single_hex/tests/hex_edit_fixture.h"

namespace fb {
namespace {

using namespace testing;

class HexModel : public ::testing::Test {
 protected:
  void SetUp() override { Shape(m, 8, 4); }  // M 32, gap 24, additional 2: Total 58
  CHexEditModel m;
};

TEST_F(HexModel, RegionsFollowTheLayout) {
  EXPECT_EQ(32, m.M());
  EXPECT_EQ(24, m.G());
  EXPECT_EQ(58, m.Total());
  EXPECT_EQ(56, m.GetAdditionalBgnAdr());
  // A partial last line of 3 bytes: the gap fills its line and three more.
  Shape(m, 8, 4, 3);
  EXPECT_EQ(35, m.M());
  EXPECT_EQ(29, m.G());
  EXPECT_EQ(64, m.GetAdditionalBgnAdr());
}

TEST_F(HexModel, DataRangesRespectMainGapAndTotal) {
  struct Row {
    std::int64_t first, count;
    bool ok;
  };
  const Row rows[] = {
      {30, 2, true},  {31, 2, false},  // runs past the main data
      {40, 2, false},                  // ends in the gap
      {50, 8, true},                   // from the gap into the additional data
      {57, 1, true},  {57, 2, false}, {-1, 1, false}, {0, -1, false},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.first);
    const ByteVec data(static_cast<std::size_t>(std::max<std::int64_t>(r.count, 0)), 0x5A);
    const ByteVec before = AllValues(m);
    EXPECT_EQ(r.ok, m.SetData(r.first, r.count, data.data(), clBlue));
    if (r.ok) {
      EXPECT_EQ(data, Values(m, r.first, r.count));
      EXPECT_EQ(clBlue, m.Cell(r.first)->colour);
    } else {
      EXPECT_EQ(before, AllValues(m));
    }
  }
  ByteVec all(59);
  EXPECT_TRUE(m.GetData(0, 58, all.data()));
  EXPECT_FALSE(m.GetData(0, 59, all.data()));
  // Device addresses: cell 0 stands at DisplayBgnAdr.
  m.SetBgnAdr(0x100);
  const std::uint8_t v = 0x77;
  EXPECT_FALSE(m.SetData(0xFF, 1, &v, clBlack));
  EXPECT_TRUE(m.SetData(0x100, 1, &v, clBlack));
  EXPECT_EQ(0x77, m.Cell(0)->value);
}

TEST(HexModelCells, AlwaysHoldTotalCellsAndAResizeEmptiesTheUndoLog) {
  CHexEditModel m;  // the default layout, before any size setter
  ASSERT_EQ(4146, m.Total());
  ASSERT_EQ(4146u, m.Cells().size());
  EXPECT_EQ(0xFF, m.Cell(4145)->value);
  // A wider line raises Total at the next layout: the new cells are there, 0xFF.
  m.MutableCell(10)->value = 0x12;
  m.AppendData(10, 1);
  m.SetBytesPerLine(32);
  m.ApplyLayout();
  EXPECT_EQ(256 * 32 + 96 + 2, m.Total());
  EXPECT_GE(static_cast<std::int64_t>(m.Cells().size()), m.Total());
  EXPECT_EQ(0xFF, m.Cell(m.Total() - 1)->value);
  EXPECT_EQ(0x12, m.Cell(10)->value);
  EXPECT_EQ(0, m.UndoPosition());
  // And a size setter.
  m.AppendData(10, 1);
  m.SetAdditionalSize(7);
  EXPECT_EQ(0, m.UndoPosition());
  EXPECT_FALSE(m.UndoStep());
}

TEST(HexModelCells, SettersBoundTheirValues) {
  CHexEditModel m;
  m.SetBytesPerLine(7);
  EXPECT_EQ(8, m.GetBytesPerLine());
  m.ApplyLayout();
  m.SetAdrSize(0);
  EXPECT_EQ(5, m.GetAdrSize());
  m.SetAdrSize(12);
  EXPECT_EQ(7, m.GetAdrSize());
  m.SetLastLines(9);
  EXPECT_EQ(0, m.GetLastLines());
  m.SetAdditionalItemCount(25);
  EXPECT_EQ(20, m.GetAdditionalItemCount());
  m.SetAdditionalTile("title");
  m.MutableCell(3)->value = 0;
  m.SetAdditionalSize(-5);
  EXPECT_EQ(2, m.GetAdditionalSize());
  EXPECT_EQ("", m.GetAdditionalTitle());
  EXPECT_EQ(ByteVec(static_cast<std::size_t>(m.Total()), 0xFF), AllValues(m));
  // Zero bytes per line would divide by zero everywhere.
  m.SetBytesPerLine(0);
  EXPECT_EQ(2, m.GetBytesPerLine());
}

TEST_F(HexModel, InitBuffAndRandomFillInWordStyle) {
  m.SetWordStyle(true);
  EXPECT_FALSE(m.GetShowCaption());
  m.SetProtected(0, 0, 0, 3);
  m.InitBuff(0x3F, false, 0x00);
  EXPECT_EQ(Bytes({0x3F, 0xFF, 0x3F, 0xFF}), Values(m, 0, 4));
  EXPECT_TRUE(m.Cell(2)->isProtected);
  std::uint32_t next = 0xF0;
  m.SetRandomSource([&] { return next++; });
  m.RandomFill();
  EXPECT_EQ(Bytes({0x30, 0xF1, 0x32, 0xF3}), Values(m, 0, 4));  // even cells masked by 0x3F
  EXPECT_EQ(0x3F, m.Cell(32)->value);                            // main data only
  EXPECT_TRUE(m.Cell(2)->isProtected);
  m.InitBuff(0xFF, true, 0xFF);
  EXPECT_FALSE(m.Cell(2)->isProtected);
}

TEST_F(HexModel, BlockedCellsStayOutOfProtectionCopyAndPaste) {
  ASSERT_TRUE(m.SetBlockColor(2, 1, clGray, true));
  m.SetProtectedAdr(0, 3);
  EXPECT_TRUE(m.Cell(1)->isProtected);
  EXPECT_FALSE(m.Cell(2)->isProtected);
  EXPECT_EQ(0xFF, m.Cell(2)->value);
  // Pasting four bytes where the third cell is blocked writes two.
  m.focus = {0, 0, 0, kAreaHexLeft, false};
  EXPECT_TRUE(m.ConvertStrToArray("0x01,0x02,0x03,0x04"));
  EXPECT_EQ(Bytes({0x01, 0x02, 0xFF, 0xFF}), Values(m, 0, 4));
  // A selection over the blocked cell copies nothing.
  m.anchor = {0, 0, 0, kAreaHexLeft, false};
  m.selEnd = {3, 0, 0, kAreaHexLeft, true};
  EXPECT_FALSE(m.CopyText());
}

TEST_F(HexModel, PastedTextStopsAtTheFirstBadValue) {
  struct Row {
    const char* text;
    int focus;
    ByteVec written;
  };
  const Row rows[] = {
      {"0x12, 0x3,0xZZ,0x44", 0, {0x12, 0x03}},
      {"12,34", 0, {}},
      {" 0xab,0X0c, ", 4, {0xAB, 0x0C}},
      {"0x01,0x02,0x03", 30, {}},  // would run past the main data: nothing
      {"0x01,0x02,0x03", 56, {}},  // would run past the additional data: nothing
      {"0x01,0x02", 56, {0x01, 0x02}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.text);
    m.InitBuff(0xFF, true, 0xFF);
    m.focus = {r.focus, 0, 0, kAreaHexLeft, false};
    EXPECT_EQ(!r.written.empty(), m.ConvertStrToArray(r.text));
    ByteVec expected(static_cast<std::size_t>(m.Total()), 0xFF);
    std::copy(r.written.begin(), r.written.end(), expected.begin() + r.focus);
    EXPECT_EQ(expected, AllValues(m));
    if (!r.written.empty()) {
      EXPECT_EQ(m.GetModifyDataColor(), m.Cell(r.focus)->colour);
    }
  }
}

TEST_F(HexModel, CutMovesTheMainDataUp) {
  for (int c = 0; c < 32; ++c) m.MutableCell(c)->value = static_cast<std::uint8_t>(c);
  m.MutableCell(5)->isProtected = true;
  m.anchor = {1, 0, 0, kAreaHexLeft, false};
  m.selEnd = {2, 0, 0, kAreaHexLeft, true};
  EXPECT_EQ("0x01,0x02", m.CutText().value_or(""));
  EXPECT_EQ(Bytes({0x00, 0x03, 0x04, 0x05}), Values(m, 0, 4));
  EXPECT_TRUE(m.Cell(3)->isProtected);  // the mark moved with its byte
  EXPECT_EQ(Bytes({0x1F, 0xFF, 0xFF}), Values(m, 29, 3));
  // The last two main bytes: 0xFF after the cut.
  m.anchor = {6, 3, 0, kAreaHexLeft, false};
  m.selEnd = {7, 3, 0, kAreaHexLeft, true};
  EXPECT_TRUE(m.CutText());
  EXPECT_EQ(Bytes({0xFF, 0xFF}), Values(m, 30, 2));
  // A selection that reaches into the additional data does nothing.
  const ByteVec before = AllValues(m);
  m.selEnd = {0, 7, 0, kAreaHexLeft, true};  // cell 56
  EXPECT_FALSE(m.CutText());
  EXPECT_EQ(before, AllValues(m));
}

struct IncRow {
  const char* name;
  int len;
  bool binary, little, word;
  ByteVec before, after;  // the area's cells
};

class IncreaseArea : public HexModel, public ::testing::WithParamInterface<IncRow> {};

TEST_P(IncreaseArea, StepsByOne) {
  const IncRow& r = GetParam();
  ASSERT_TRUE(m.SetIncArea(8, r.len, 0, r.binary, r.little, r.word));
  Put(m, 8, r.before);
  EXPECT_TRUE(m.AreaIncrease());
  EXPECT_EQ(r.after, Values(m, 8, static_cast<std::int64_t>(r.after.size())));
}

INSTANTIATE_TEST_SUITE_P(
    Styles, IncreaseArea,
    ::testing::Values(IncRow{"binary_wraps", 1, true, false, false, {0xFF}, {0x00}},
                      IncRow{"bcd_carries", 2, false, false, false, {0x12, 0x99}, {0x13, 0x00}},
                      IncRow{"bcd_reads_A_as_9", 1, false, false, false, {0x1A}, {0x20}},
                      IncRow{"little_endian_wraps", 4, true, true, false, {0xFF, 0xFF, 0xFF, 0xFF}, {0, 0, 0, 0}},
                      IncRow{"little_endian_carries", 2, true, true, false, {0xFF, 0x01}, {0x00, 0x02}},
                      IncRow{"word_low_bytes", 2, true, false, true, {0xAA, 0x00, 0xBB, 0xFF}, {0xAA, 0x01, 0xBB, 0x00}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(HexModel, IncrementAreaInitialValues) {
  // Len 6 is checked as 6 and keeps 4 value bytes; all ones give the largest value, so the first
  // step gives 0.
  m.SetAdditionalSize(8);  // Total 64
  EXPECT_FALSE(m.SetIncArea(59, 6, 0, true, false, false));
  EXPECT_EQ(0, m.IncArea().bytes);
  ASSERT_TRUE(m.SetIncArea(26, 6, 0xFFFFFFFF, true, false, false));
  EXPECT_EQ(4, m.IncArea().bytes);
  EXPECT_EQ(Bytes({0xFF, 0xFF, 0xFF, 0xFF, 0xFF}), Values(m, 26, 5));
  EXPECT_TRUE(m.AreaIncrease());
  EXPECT_EQ(Bytes({0, 0, 0, 0}), Values(m, 26, 4));
  ASSERT_TRUE(m.SetIncArea(0, 3, 123456, false, true, false));
  EXPECT_EQ(Bytes({0x56, 0x34, 0x12}), Values(m, 0, 3));
  ASSERT_TRUE(m.SetIncArea(0, 2, 0x1234, true, false, false));
  EXPECT_EQ(Bytes({0x12, 0x34}), Values(m, 0, 2));
}

TEST_F(HexModel, IncrementAreaChecksTheCellsItUses) {
  // In word style the area's cells lie at twice the address: 15 * 2 = 30, two words to 33, past
  // the main data.
  m.SetWordStyle(true);
  ASSERT_TRUE(m.SetIncArea(0, 1, 5, true, false, false));
  EXPECT_FALSE(m.SetIncArea(15, 2, 0, true, false, true));
  EXPECT_EQ(0, m.IncArea().first);  // the earlier area stands
  EXPECT_EQ(Bytes({0xFF, 0xFF, 0xFF, 0xFF}), Values(m, 30, 4));
  // An area whose cells fall into the gap after a layout change: the step is refused, and says so.
  m.SetWordStyle(false);
  ASSERT_TRUE(m.SetIncArea(56, 2, 7, true, false, false));
  m.SetLastLines(2);
  m.ApplyLayout();  // M 34, gap to 63
  EXPECT_FALSE(m.AreaIncrease());
  EXPECT_EQ(Bytes({0x00, 0x07}), Values(m, 56, 2));
}

TEST_F(HexModel, UndoLogKeepsTheLastTenThousandRecords) {
  for (int i = 0; i < CHexEditModel::kUndoDepth + 1; ++i) {
    m.AppendData(i % 32, 1);
    m.MutableCell(i % 32)->value = static_cast<std::uint8_t>(i);
  }
  EXPECT_EQ(CHexEditModel::kUndoDepth, m.UndoPosition());
  int undone = 0;
  while (m.UndoStep()) ++undone;
  EXPECT_EQ(CHexEditModel::kUndoDepth, undone);
  // The oldest record, the first edit of cell 0, was dropped: that edit stays, the others are gone.
  EXPECT_EQ(0x00, m.Cell(0)->value);
  EXPECT_EQ(0xFF, m.Cell(1)->value);
  int redone = 0;
  while (m.RedoStep()) ++redone;
  EXPECT_EQ(CHexEditModel::kUndoDepth, redone);
  EXPECT_EQ(static_cast<std::uint8_t>(CHexEditModel::kUndoDepth), m.Cell(CHexEditModel::kUndoDepth % 32)->value);
}

}  // namespace
}  // namespace fb
