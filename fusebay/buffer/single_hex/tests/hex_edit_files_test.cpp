/*
 * Tests how a hex edit model is loaded from and saved to Intel HEX, S-record, binary and side
 * files on disk. Each test that uses the fixture gets an emptied folder of its own and a small
 * model of 58 cells. A typical test fills the cells with known values, runs a reader or writer
 * through CHexEditFiles, then compares the cells or the file's exact text. Refused loads are
 * checked as closely as good ones, because they must leave the cells unchanged.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>

#include "fusebay/buffer/data_files/data_file_writers.h"
#include "fusebay/buffer/single_hex/hex_edit_files.h"
#include "fusebay/buffer/single_hex/tests/hex_edit_fixture.h"
#include "fusebay/buffer/tests/data_file_fixture.h"

namespace fb {
namespace {

using namespace testing;

// Collects what a writer sends in memory, so that the text can be compared without a file. It
// reports success on every write.
struct StringSink : IByteSink {
  bool Write(const std::uint8_t* data, std::size_t count) override {
    text.append(reinterpret_cast<const char*>(data), count);
    return true;
  }
  std::string text;
};

class HexEditFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* out = std::getenv("FB_TEST_OUTPUT");
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "." + info->name();
    // Parameterised tests have a '/' in their names, which would otherwise add a level of folders.
    std::replace(name.begin(), name.end(), '/', '_');
    dir_ = fs::path(out ? out : fs::temp_directory_path().string()) / "single_hex" / name;
    // Files left by an earlier run are removed first, since some tests append to a file or expect
    // one to be missing.
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    Shape(m, 8, 4);  // M 32, gap 24, additional 2 from cell 56
  }
  fs::path Write(const std::string& name, const std::string& content) {
    const fs::path p = dir_ / name;
    // Binary mode keeps CR LF and lone LF as given, which the decoding rows depend on. The
    // temporary stream closes at the end of this statement, so the content is on disk before a
    // reader opens the path.
    std::ofstream(p, std::ios::binary) << content;
    return p;
  }
  static std::string Read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  void Mark() {  // recognisable cells, to see what a load leaves
    // In the 58-cell layout this gives 0x80 to 0xB9: each cell differs from the others, and none
    // holds the 0xFF that a load fills with.
    for (std::int64_t c = 0; c < m.Total(); ++c) m.MutableCell(c)->value = static_cast<std::uint8_t>(0x80 | (c & 0x3F));
  }

  fs::path dir_;
  CHexEditModel m;
  // Must stay below m, because members are constructed in the order of their declaration and this
  // one is built from m.
  CHexEditFiles files{m};
};

// ---- decoding --------------------------------------------------------------------------------

struct DecodeRow {
  // Also becomes part of the test's name, so it must be unique and made of letters, digits and
  // underscores.
  const char* name;
  bool srecord;
  std::string file;
  bool ok;
  // Compared after a successful load only; rows that expect a failure leave it empty.
  ByteVec head;  // cells 0.. after the load
};

class DecodeCases : public HexEditFiles, public ::testing::WithParamInterface<DecodeRow> {};

TEST_P(DecodeCases, LoadAsDecoded) {
  const DecodeRow& r = GetParam();
  // The marks make both outcomes visible: after a good load, cells without a record must have
  // turned to 0xFF, and after a failed one the marks must still be there.
  Mark();
  const ByteVec before = AllValues(m);
  const fs::path file = Write("in.txt", r.file);
  const bool ok = r.srecord ? files.LoadFromS19File(file, true, 0xFF, 0xFF, LOAD_ALL_Style)
                            : files.LoadFromHexFile(file, true, 0xFF, 0xFF, LOAD_ALL_Style);
  EXPECT_EQ(r.ok, ok);
  if (r.ok) {
    EXPECT_EQ(r.head, Values(m, 0, static_cast<std::int64_t>(r.head.size())));
  } else {
    EXPECT_EQ(before, AllValues(m));  // a failed load leaves every cell as it was
  }
}

// The rows fix where decoding and scanning stop. In the LF row the skip looks for a CR LF and so
// passes over the first record too, which leaves cell 0 at 0xFF. In the colon row the base becomes
// 0x3A0, so 0x12 falls outside the 32 main cells. In the 24-bit row the value 0x0100 puts the data
// at 0x1000000. The last row has a count of 2, where two address bytes and a checksum need 3.
INSTANTIATE_TEST_SUITE_P(
    Text, DecodeCases,
    ::testing::Values(
        DecodeRow{"tab_after_a_record", false,
                  Lines({IntelRecord(0, 0, Bytes({0x11, 0x22}))}) + "\t" + Lines({IntelRecord(0, 2, Bytes({0x33}))}),
                  true, Bytes({0x11, 0x22, 0xFF})},
        DecodeRow{"tab_cuts_a_record_its_checksum_fails", false, ":0400000011\t2233444D\r\n", false, {}},
        DecodeRow{"tab_cuts_a_record_zeros_pass", false, ":02000000FE\t", true, Bytes({0xFE, 0x00, 0xFF})},
        // Decoding stops at the lower-case digits: the record is cut short and fails its checksum.
        DecodeRow{"lower_case_digits_stop", false, Lines({IntelRecord(0, 0, Bytes({0x11})), ":01000100ab53"}), false,
                  {}},
        DecodeRow{"comment_ended_by_lf_alone", false,
                  "; note\n" + Lines({IntelRecord(0, 0, Bytes({0xAA})), IntelRecord(0, 1, Bytes({0xBB}))}), true,
                  Bytes({0xFF, 0xBB})},
        DecodeRow{"segment_value_holding_a_colon_byte", false,
                  Lines({IntelRecord(2, 0, Bytes({0x00, 0x3A})), IntelRecord(0, 0x0000, Bytes({0x12})),
                         IntelRecord(2, 0, Bytes({0x00, 0x00})), IntelRecord(0, 1, Bytes({0x34}))}),
                  true, Bytes({0xFF, 0x34})},
        DecodeRow{"bad_checksum", false, Lines({IntelRecord(0, 0, Bytes({0x11}), 1)}), false, {}},
        DecodeRow{"address_past_24_bits", false,
                  Lines({IntelRecord(4, 0, Bytes({0x01, 0x00})), IntelRecord(0, 0, Bytes({0x11}))}), false, {}},
        DecodeRow{"end_record_ends_the_scan", false,
                  Lines({IntelRecord(0, 0, Bytes({0x11})), ":00000001FF", IntelRecord(0, 1, Bytes({0x22}))}), true,
                  Bytes({0x11, 0xFF})},
        DecodeRow{"nothing_decoded", false, "hello\r\n", true, Bytes({0xFF, 0xFF})},
        DecodeRow{"s9_after_s2_data", true, Lines({SRecord('2', 1, Bytes({0x21, 0x22})), SRecord('9', 0, {})}), true,
                  Bytes({0xFF, 0x21, 0x22})},
        DecodeRow{"s_record_checksum", true, Lines({SRecord('1', 0, Bytes({0x21}), 1)}), false, {}},
        DecodeRow{"s_record_too_short_for_its_address", true, "S1020000\r\n", false, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(HexEditFiles, MissingFilesChangeNothing) {
  Mark();
  const ByteVec before = AllValues(m);
  const fs::path none = dir_ / "none.hex";
  EXPECT_FALSE(files.LoadFromFile(none));
  EXPECT_FALSE(files.LoadFromBinFile(none, true, 0));
  EXPECT_FALSE(files.LoadFromBinFileEx(none, 0, 0, true, 0));
  EXPECT_FALSE(files.LoadFromHexFile(none, true, 0xFF, 0xFF, 0));
  EXPECT_FALSE(files.LoadFromS19FileEx(none, 0, 0, true, 0xFF, 0, 0));
  EXPECT_FALSE(files.IfHaveAdditionalData(none));
  EXPECT_FALSE(files.LoadAdditionData(none, true));
  // This reader returns a number of bytes, so its failure is -1 and not false.
  EXPECT_EQ(-1, files.LoadFromHexAdd(none, true));
  EXPECT_FALSE(files.LoadFromHexFile(dir_, true, 0xFF, 0xFF, 0));  // a folder is no file
  EXPECT_EQ(before, AllValues(m));
}

TEST_F(HexEditFiles, WordStyleSwapAndEvenValue) {
  m.SetWordStyle(true);
  const fs::path file = Write("w.hex", Lines({IntelRecord(0, 0, Bytes({0x34, 0x12})), IntelRecord(0, 4, Bytes({0x78, 0x56})),
                                              ":00000001FF"}));
  // The false asks for the bytes of each word to be swapped, so 34 12 in the file becomes 12 34 in
  // the cells. Cells 2, 3, 6 and 7 have no record and take the fill, which in word style is 0x3F
  // at even cells and 0xFF at odd ones.
  ASSERT_TRUE(files.LoadFromHexFile(file, false, 0x3F, 0x00, LOAD_ALL_Style));
  EXPECT_EQ(Bytes({0x12, 0x34, 0x3F, 0xFF, 0x56, 0x78, 0x3F, 0xFF}), Values(m, 0, 8));
  EXPECT_EQ(0, m.focus.area);  // positions put back to their origin
}

TEST_F(HexEditFiles, WindowedReadersKeepTheRest) {
  std::string text;
  ByteVec data;
  for (int i = 0; i < 32; ++i) data.push_back(static_cast<std::uint8_t>(i));
  const fs::path hex = Write("w.hex", Lines({IntelRecord(0, 0, ByteVec(data.begin(), data.begin() + 16)),
                                             IntelRecord(0, 16, ByteVec(data.begin() + 16, data.end()))}));
  Mark();
  const ByteVec before = AllValues(m);
  // File offsets 4 on into cells 8 on.
  ASSERT_TRUE(files.LoadFromHexFileEx(hex, 4, 8, true, 0xFF, 0, LOAD_ALL_Style));
  ByteVec expected = before;
  // Cell 8 takes file byte 4 and cell 31 takes byte 27. Cells 0 to 7, the gap and the additional
  // bytes must keep their marks.
  for (int c = 8; c < 32; ++c) expected[static_cast<std::size_t>(c)] = static_cast<std::uint8_t>(c - 4);
  EXPECT_EQ(expected, AllValues(m));
  // Word-high style over the S-record variant: the odd file addresses from the window on.
  const fs::path s19 = Write("w.s19", Lines({SRecord('1', 0, ByteVec(data.begin(), data.begin() + 16)),
                                             SRecord('1', 16, ByteVec(data.begin() + 16, data.end()))}));
  Mark();
  ASSERT_TRUE(files.LoadFromS19FileEx(s19, 0, 0, true, 0xFF, 0, LOAD_WORD_HIGH_Style));
  EXPECT_EQ(Bytes({1, 3, 5, 7}), Values(m, 0, 4));
  // Negative windows are refused.
  EXPECT_FALSE(files.LoadFromHexFileEx(hex, -1, 0, true, 0xFF, 0, 0));
  m.SetBgnAdr(0x10);
  // Cell 0 now stands at device address 0x10, so a window that starts at 8 lies before the first
  // cell.
  EXPECT_FALSE(files.LoadFromHexFileEx(hex, 0, 8, true, 0xFF, 0, 0));
}

TEST_F(HexEditFiles, BinaryReaders) {
  ByteVec data;
  for (int i = 0; i < 100; ++i) data.push_back(static_cast<std::uint8_t>(i));
  const fs::path bin = Write("d.bin", std::string(data.begin(), data.end()));
  // Without fixed length the main size follows the file.
  CHexEditModel free;
  CHexEditFiles freeFiles(free);
  free.SetFixedLength(false);
  free.ApplyLayout();
  ASSERT_EQ(4096, free.GetSetMainSize());
  ASSERT_TRUE(freeFiles.LoadFromBinFile(bin, true, LOAD_ALL_Style));
  // The main size shrinks from the default 4096 to the file's 100 bytes, and M follows it.
  EXPECT_EQ(100, free.GetSetMainSize());
  EXPECT_EQ(100, free.M());
  EXPECT_EQ(data, Values(free, 0, 100));

  // A file longer than the main data is refused whole by the windowed reader.
  const fs::path longer = Write("l.bin", std::string(33, 'x'));
  Mark();
  const ByteVec before = AllValues(m);
  EXPECT_FALSE(files.LoadFromBinFileEx(longer, 0, 0, true, LOAD_ALL_Style));
  EXPECT_EQ(before, AllValues(m));
  EXPECT_FALSE(files.LoadFromBinFileEx(bin, -2, 0, true, LOAD_ALL_Style));
  // Word-low style takes the even offsets; 64 file bytes fill 32 cells, swapped in words.
  const fs::path half = Write("h.bin", std::string(data.begin(), data.begin() + 64));
  ASSERT_TRUE(files.LoadFromBinFileEx(half, 0, 0, false, LOAD_WORD_LOW_Style));
  // The even offsets give 0, 2, 4, 6, and swapping each pair then gives 2, 0, 6, 4.
  EXPECT_EQ(Bytes({2, 0, 6, 4}), Values(m, 0, 4));
  // Unlike the windowed reader, this one accepts a file longer than the main data: it takes the
  // first 32 of the 100 bytes, and cell 32, in the gap, reads 0xFF and not the file's 32.
  ASSERT_TRUE(files.LoadFromBinFile(bin, true, LOAD_ALL_Style));
  EXPECT_EQ(ByteVec(data.begin(), data.begin() + 32), Values(m, 0, 32));
  EXPECT_EQ(0xFF, m.Cell(32)->value);
}

// ---- writers ---------------------------------------------------------------------------------

TEST_F(HexEditFiles, RecordRuns) {
  // Each row gives cells from 0 on and the data records they should become. A record holds at most
  // 16 bytes, and a 0xFF ends a shorter run without being written: 01 02 FF 03 gives two bytes at
  // offset 0 and one at offset 3.
  struct Row {
    ByteVec cells;
    std::vector<std::pair<unsigned, unsigned>> records;  // offset, length
  };
  ByteVec twenty(20, 0x11), thirty(31, 0x22), fifteenThenFF(15, 0x33);
  fifteenThenFF.push_back(0xFF);
  fifteenThenFF.push_back(0x44);
  const Row rows[] = {
      {Bytes({0x01, 0x02, 0xFF, 0x03}), {{0, 2}, {3, 1}}},
      {twenty, {{0, 16}, {16, 4}}},
      {thirty, {{0, 16}, {16, 15}}},
      {fifteenThenFF, {{0, 16}, {16, 1}}},  // the byte that completes 16 is written whatever it holds
  };
  CHexEditModel big;
  CHexEditFiles bigFiles(big);
  for (const Row& r : rows) {
    // Clears the row before, whose bytes could otherwise remain beyond a shorter one.
    big.InitBuff(0xFF, true, 0xFF);
    Put(big, 0, r.cells);
    StringSink sink;
    // With false as the last argument the expected text is data records alone, with no end record
    // after them.
    ASSERT_TRUE(bigFiles.WriteHexFile(0, static_cast<std::int64_t>(r.cells.size()), sink, false));
    std::string expected;
    for (auto [offset, length] : r.records)
      expected += IntelRecord(0, offset, ByteVec(r.cells.begin() + offset, r.cells.begin() + offset + length)) + "\r\n";
    EXPECT_EQ(expected, sink.text);
  }
}

TEST_F(HexEditFiles, BinaryWriterKeepsTwoBytesPastTheData) {
  m.MutableCell(9)->value = 0x00;
  // The last cell that is not 0xFF is cell 9, so 10 bytes and two more are written. The 0x00 there
  // counts as data; 0xFF alone is blank.
  EXPECT_EQ(12, files.SaveToBinFile(dir_ / "a.bin", true));
  EXPECT_EQ(12u, fs::file_size(dir_ / "a.bin"));
  m.InitBuff(0xFF, true, 0xFF);
  EXPECT_EQ(2, files.SaveToBinFile(dir_ / "b.bin", true));
  EXPECT_EQ(std::string(2, '\xFF'), Read(dir_ / "b.bin"));
  m.MutableCell(0)->value = 0x12;
  // The length follows the swapped position: the byte ends up at offset 1, so 2 bytes and two more
  // make 4.
  EXPECT_EQ(4, files.SaveToBinFile(dir_ / "c.bin", false));  // swapped: the byte goes to offset 1
  EXPECT_EQ(std::string("\xFF\x12\xFF\xFF", 4), Read(dir_ / "c.bin"));
  // A file that cannot be written is reported.
  EXPECT_EQ(-1, files.SaveToBinFile(dir_ / "no" / "such.bin", true));
  EXPECT_FALSE(files.SaveToHexFile(dir_ / "no" / "such.hex", true, true));
  EXPECT_FALSE(files.SaveToFile(dir_ / "no" / "such.bin"));
}

TEST_F(HexEditFiles, WritersLeaveTheCellsAsTheyWere) {
  m.SetAdditionalFlag(true);
  m.SetAdditionalSize(3);
  // Multiples of 7 first reach 0xFF, modulo 256, at c = 73, beyond the 59 cells here. No cell
  // looks blank, so each main and additional byte has to travel through the file.
  for (std::int64_t c = 0; c < m.Total(); ++c) m.MutableCell(c)->value = static_cast<std::uint8_t>(c * 7);
  const ByteVec before = AllValues(m);
  ASSERT_TRUE(files.SaveToHexFile(dir_ / "a.hex", false, true));
  ASSERT_TRUE(files.SaveAdditionData(dir_ / "a.side", false));
  ASSERT_GT(files.SaveToBinFile(dir_ / "a.bin", false), 0);
  EXPECT_EQ(before, AllValues(m));
  // What the swapped writer wrote, the swapped readers read back.
  m.InitBuff(0xFF, true, 0xFF);
  ASSERT_TRUE(files.LoadFromHexFile(dir_ / "a.hex", false, 0xFF, 0xFF, LOAD_ALL_Style));
  // The main reader and the additional reader each restore their own part from the same file, and
  // 3 is the size of the additional area.
  EXPECT_EQ(3, files.LoadFromHexAdd(dir_ / "a.hex", false));
  ByteVec expected = before;
  std::fill(expected.begin() + 32, expected.begin() + 56, 0xFF);  // the gap is never written
  EXPECT_EQ(expected, AllValues(m));
}

TEST_F(HexEditFiles, AppendedBlockCountsOnPastSixtyFourKilobytes) {
  for (std::int64_t c = 0; c < 32; ++c) m.MutableCell(c)->value = static_cast<std::uint8_t>(c);
  // Written without an end record, because the scan stops at the first one and would not reach the
  // block appended after it.
  const fs::path file = Write("a.hex", Lines({IntelRecord(0, 0x100, Bytes({0xEE}))}));
  // The 32 cells run from 0x1FFF0 to 0x2000F. They cross 0x20000 halfway, so the writer needs one
  // type 04 record with 0x0001 and a second with 0x0002.
  ASSERT_TRUE(files.SaveToHexFileEx(file, 0x1FFF0, 0, true));
  const std::string text = Read(file);
  EXPECT_EQ(0u, text.find(IntelRecord(0, 0x100, Bytes({0xEE}))));  // what was there stays first
  EXPECT_NE(std::string::npos, text.find(IntelRecord(4, 0, Bytes({0x00, 0x01}))));
  EXPECT_NE(std::string::npos, text.find(IntelRecord(4, 0, Bytes({0x00, 0x02}))));
  // Read back as a window: address 0x1FFF0 + c holds c.
  CHexEditModel big;
  CHexEditFiles bigFiles(big);
  // 0x2100 lines of 16 bytes make 0x21000 cells, enough to hold the last address, 0x2000F.
  Shape(big, 16, 0x2100);  // main data past 0x20010
  ASSERT_TRUE(bigFiles.LoadFromHexFile(file, true, 0xFF, 0xFF, LOAD_ALL_Style));
  EXPECT_EQ(0xEE, big.Cell(0x100)->value);
  for (int c = 0; c < 32; ++c) ASSERT_EQ(c, big.Cell(0x1FFF0 + c)->value) << c;
  EXPECT_FALSE(files.SaveToHexFileEx(file, -1, 0, true));
}

TEST_F(HexEditFiles, ReadOnlyFileIsReplaced) {
  const fs::path file = Write("ro.side", "old");
  fs::permissions(file, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  // Saving must succeed although the existing file denies writing. The area is off, so the new
  // content is just the opening line.
  ASSERT_TRUE(files.SaveAdditionData(file, true));
  EXPECT_EQ("[OrvBgn]\r\n", Read(file));
}

// ---- the additional area's side file ---------------------------------------------------------

TEST_F(HexEditFiles, SideFileWithTheAreaOff) {
  const fs::path file = dir_ / "off.side";
  ASSERT_TRUE(files.SaveAdditionData(file, true));
  EXPECT_EQ("[OrvBgn]\r\n", Read(file));
  Mark();
  const ByteVec before = AllValues(m);
  // With the area off, loading succeeds and changes nothing. Once the flag is on, the same file is
  // refused for holding no records, and so is a file that has a record but lacks the opening line.
  EXPECT_TRUE(files.LoadAdditionData(file, true));
  EXPECT_EQ(before, AllValues(m));
  m.SetAdditionalFlag(true);
  EXPECT_FALSE(files.LoadAdditionData(file, true));  // nothing decoded
  EXPECT_FALSE(files.LoadAdditionData(Write("nomark.side", Lines({":00000001FF"})), true));
  EXPECT_EQ(before, AllValues(m));
}

struct SideRow {
  // lastLine is the number of bytes in a partial line after the four full ones, which moves the
  // start of the additional area.
  int bytesPerLine, lastLine, bgnAdr, additionalAdr, size;
  bool noSwap;
};

class SideFileRoundTrip : public HexEditFiles, public ::testing::WithParamInterface<SideRow> {};

TEST_P(SideFileRoundTrip, RestoresTheArea) {
  const SideRow& r = GetParam();
  Shape(m, r.bytesPerLine, 4, r.lastLine);
  m.SetAdditionalSize(r.size);
  m.SetAdditionalFlag(true);
  m.SetBgnAdr(r.bgnAdr);
  m.SetnAdditionalAdr(r.additionalAdr);
  // Seeded from the row, and the generator's sequence is fixed by the standard, so a failing
  // layout fails the same way on each run.
  std::mt19937 rng(static_cast<unsigned>(r.size));
  for (std::int64_t c = 0; c < m.Total(); ++c) {
    const auto v = static_cast<std::uint8_t>(rng());
    m.MutableCell(c)->value = v < 0x40 ? 0xFF : v;  // some 0xFF among them, which the file leaves out
  }
  const ByteVec saved = AllValues(m);
  const fs::path file = dir_ / "area.side";
  ASSERT_TRUE(files.SaveAdditionData(file, r.noSwap));
  const std::int64_t first = m.M() + m.G();
  // The area is set to 0x00 and not 0xFF, so the cells the file leaves out match again only if the
  // loader itself puts 0xFF there. The main data and the gap are left alone, and the comparison
  // below shows whether the load touched them.
  for (std::int64_t c = first; c < m.Total(); ++c) m.MutableCell(c)->value = 0x00;
  ASSERT_TRUE(files.LoadAdditionData(file, r.noSwap));
  EXPECT_EQ(saved, AllValues(m));
}

// The rows vary line width, partial line, base addresses and swapping. In the third, 20 bytes from
// 0x1FFF8 pass 0x20000, and the fourth swaps an area of odd size.
INSTANTIATE_TEST_SUITE_P(Layouts, SideFileRoundTrip,
                         ::testing::Values(SideRow{16, 0, 0, 0x10000, 2, true},   // the classic layout
                                           SideRow{8, 0, 0, 0x10000, 2, true},    // 4 lines of 8
                                           SideRow{8, 3, 0x100, 0x1FFF8, 20, false},  // across a segment
                                           SideRow{16, 5, 0x2000, 0x8000, 33, false},
                                           SideRow{32, 0, 0, 0, 64, true}));

TEST_F(HexEditFiles, AdditionalAreaFromAnOrdinaryFile) {
  m.SetAdditionalFlag(true);
  m.SetAdditionalSize(4);
  // The area covers 0x10000 to 0x10003. The type 02 value 0x0FFF gives base 0xFFF0, so offset
  // 0x000E is 0xFFFE and only the third byte, 0xA2, reaches the area. The type 04 record then sets
  // base 0x10000, which puts 0xB2 at 0x10002, cell 58.
  const fs::path file = Write("a.hex", Lines({IntelRecord(0, 0, Bytes({0x01})),  // ends below the area: not used
                                              IntelRecord(2, 0, Bytes({0x0F, 0xFF})),
                                              IntelRecord(0, 0x000E, Bytes({0xA0, 0xA1, 0xA2})),  // 0xFFFE on
                                              IntelRecord(4, 0, Bytes({0x00, 0x01})),
                                              IntelRecord(0, 0x0002, Bytes({0xB2})), ":00000001FF"}));
  EXPECT_TRUE(files.IfHaveAdditionalData(file));
  // Returns the size of the area, 4, although just two of its bytes come from the file; the other
  // two read 0xFF.
  EXPECT_EQ(4, files.LoadFromHexAdd(file, true));
  EXPECT_EQ(Bytes({0xA2, 0xFF, 0xB2, 0xFF}), Values(m, 56, 4));  // 0x10000 on
  // The file's data ends at 0x10002, so an area moved to 0x20000 finds nothing in it.
  m.SetnAdditionalAdr(0x20000);
  EXPECT_FALSE(files.IfHaveAdditionalData(file));
  m.SetAdditionalFlag(false);
  EXPECT_EQ(-1, files.LoadFromHexAdd(file, true));
}

}  // namespace
}  // namespace fb
