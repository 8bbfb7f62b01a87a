/*
 * Checks the reader of configuration-form files and the functions that get and set item and field
 * values in an image. The parser tests feed it short texts written in place, valid ones and ones
 * that break a single rule, and look at the form or the error that results. The file tests use a
 * fresh test folder and the installed Cfg folders. The tests share no state beyond the constant
 * text kGood, so they can run in any order.
 */
#include "platform/setform/cfg_form_file.h"

#include <gtest/gtest.h>

#include <fstream>

#include "base/paths.h"
#include "base/testing/test_folder.h"

namespace fb::setform {
namespace {

// Mixes what the reader must accept: both line endings, a comment, decimal and hexadecimal
// numbers, and blanks around a statement. The second item covers bytes 14 and 15, so it ends
// exactly at the end of the 16-byte image.
constexpr const char* kGood =
    "# a chip\r\n"
    "fbcfg 1\r\n"
    "title Demo chip\n"
    "image 0x10\n"
    "default 0 FF 3F\n"
    "default 14 7F 1F\n"
    "  item 0 8 11   ID words  \n"
    "item 0xE 2 111 Configuration word\n"
    "field 0 2 Oscillator\n"
    "choice 0 LP\n"
    "choice 3 External clock\n"
    "field 13 1 Code protection\n"
    "plugin Corvane.so\n";

TEST(CfgFormFile, ReadsEveryStatement) {
  CfgForm f;
  std::string error;
  ASSERT_TRUE(ParseCfgForm(kGood, f, &error)) << error;
  EXPECT_EQ(f.title, "Demo chip");
  ASSERT_EQ(f.defaults.size(), 16u);
  EXPECT_EQ(f.defaults[0], 0xFF);
  EXPECT_EQ(f.defaults[1], 0x3F);
  EXPECT_EQ(f.defaults[2], 0xFF) << "bytes no default names are erased";
  EXPECT_EQ(f.defaults[15], 0x1F);
  ASSERT_EQ(f.items.size(), 2u);
  // The blanks around the caption are dropped, while the one inside it stays.
  EXPECT_EQ(f.items[0].caption, "ID words");
  EXPECT_EQ(f.items[0].code, "11");
  EXPECT_EQ(f.items[1].address, 14);
  EXPECT_EQ(f.items[1].length, 2);
  ASSERT_EQ(f.items[1].fields.size(), 2u);
  EXPECT_EQ(f.items[1].fields[0].choices[1].text, "External clock");
  EXPECT_EQ(f.items[1].fields[1].bit, 13);
  EXPECT_EQ(f.plugins, std::vector<std::string>{"Corvane.so"});

  // With no order statement the low byte comes first, so bytes 7F 1F read as 0x1F7F, whose lowest
  // two bits are 3.
  EXPECT_EQ(FieldValue(f.items[1], f.items[1].fields[0], f.defaults), 3u);
  // Bit 13 of the word is bit 5 of the second byte, mask 0x20. It is already clear in 0x1F, so
  // writing 0 must leave both bytes as they were.
  SetFieldValue(f.items[1], f.items[1].fields[1], f.defaults, 0);
  EXPECT_EQ(f.defaults[15], 0x1F & ~0x20);
  EXPECT_EQ(f.defaults[14], 0x7F) << "the other bits stay";
}

// Each text breaks one rule; the reader names the line.
TEST(CfgFormFile, RefusesWhatTheFormatForbids) {
  const std::string head = "fbcfg 1\nimage 8\n";
  struct Case {
    std::string text;
    std::string error;
  } cases[] = {
      {"", "no fbcfg"},
      {"image 8\n", "line 1: the first statement"},
      {"fbcfg 2\nimage 8\n", "line 1: unknown format version"},
      {"fbcfg 1\n", "no image"},
      {"fbcfg 1\nitem 0 1 1 A\n", "line 2: image must come first"},
      {"fbcfg 1\nimage 0\n", "line 2: the image is empty"},
      {"fbcfg 1\nimage 4097\n", "line 2: bad image length"},
      {head + "image 8\n", "line 3: image twice"},
      {head + "default 6 00 00 00\n", "line 3: default bytes past the image"},
      {head + "default 0 0G\n", "line 3: bad byte"},
      {head + "default 0\n", "line 3: missing bytes"},
      {head + "item 4 5 1 A\n", "line 3: the item passes"},
      {head + "item 0 0 1 A\n", "line 3: an item of no bytes"},
      {head + "item 0 1 1G A\n", "line 3: bad attribute code"},
      {head + "item 0 1 123456789 A\n", "line 3: bad attribute code"},
      {head + "item 0 1 1\n", "line 3: missing caption"},
      {head + "item 0 1 1 Fuse(1)\n", "holds one of"},
      {head + "item 0 1 1 A;B\n", "holds one of"},
      {head + "item 0 1 1 " + std::string(65, 'x') + "\n", "longer than 64"},
      {head + "item 0x 1 1 A\n", "bad address: 0x"},
      {head + "item 0 99999999999999999999 1 A\n", "bad length"},
      {head + "field 0 1 F\n", "a field outside an item"},
      {head + "item 0 5 1 A\nfield 0 1 F\n", "longer than 4 bytes"},
      {head + "item 0 1 1 A\nfield 4 5 F\n", "passes the item's bits"},
      {head + "item 0 1 1 A\nfield 0 0 F\n", "no bits"},
      {head + "item 0 1 1 A\nfield 0 3 F\nfield 2 2 G\n", "fields overlap"},
      {head + "item 0 1 1 A\nfield 0 2 F\nchoice 4 X\n", "bad value"},
      {head + "item 0 1 1 A\nfield 0 2 F\nchoice 1 X\nchoice 1 Y\n", "named twice"},
      {head + "choice 1 X\n", "a choice outside a field"},
      {head + "plugin ../evil.so\n", "bare file name"},
      {head + "plugin /usr/lib/evil.so\n", "bare file name"},
      {head + "plugin a.so\nplugin a.so\n", "named twice"},
      {head + "plugin a.so b.so\n", "unexpected text"},
      {head + "title A\ntitle B\n", "title twice"},
      {head + "order big\norder big\n", "order twice"},
      {head + "item 0 1 1 A\norder big\n", "before the items"},
      {head + "order middle\n", "big or little"},
      {head + "bytes\n", "bytes outside an item"},
      {head + "item 0 2 1 A\nbytes\nbytes\n", "bytes twice"},
      {head + "item 0 2 1 A\nbytes x\n", "unexpected text"},
      {head + "item 0 2 1 A\nfield 0 1 F\nbytes\n", "has no fields"},
      {head + "item 0 2 1 A\nbytes\nfield 0 1 F\n", "fields in a string of bytes"},
      {head + "item 0 1 1 A\nfield 4,1,0 2 F\n", "not the number of bits"},
      {head + "item 0 1 1 A\nfield 4,1,1 3 F\n", "bad bit list"},
      {head + "item 0 1 1 A\nfield 4,,0 2 F\n", "bad bit list"},
      {head + "item 0 1 1 A\nfield 4,1, 2 F\n", "bad bit list"},
      {head + "item 0 1 1 A\nfield 8,0 2 F\n", "passes the item's bits"},
      {head + "item 0 1 1 A\nfield 1 1 F\nfield 4,1,0 3 G\n", "fields overlap"},
      {head + "colour red\n", "unknown statement: colour"},
      {head + "title A\x01\n", "control character"},
      {head + "title \xC3\x28\n", "not UTF-8"},
  };
  for (const Case& c : cases) {
    CfgForm f;
    // Set beforehand to prove that a refused text clears what the form held, and does not merely
    // add nothing to it.
    f.title = "left over";
    std::string error;
    EXPECT_FALSE(ParseCfgForm(c.text, f, &error)) << c.text;
    // Only a fragment of the message is compared, so each case pins the rule that was broken and
    // not the full wording.
    EXPECT_NE(error.find(c.error), std::string::npos) << c.text << " gave: " << error;
    EXPECT_TRUE(f.title.empty() && f.items.empty()) << "a refused file leaves nothing";
  }
}

TEST(CfgFormFile, ByteOrderOfItemValues) {
  CfgForm f;
  ASSERT_TRUE(ParseCfgForm("fbcfg 1\nimage 4\norder big\ndefault 0 3F FF 12 34\nitem 0 2 1 W\nfield 12 2 Top\n"
                           "item 1 3 1 X\n", f));
  EXPECT_EQ(ItemValue(f.items[0], f.defaults), 0x3FFFu) << "the high byte first";
  EXPECT_EQ(FieldValue(f.items[0], f.items[0].fields[0], f.defaults), 3u);
  // Clearing bits 12 and 13 turns 0x3FFF into 0x0FFF; with the high byte first that changes byte 0
  // to 0F and leaves byte 1 at FF.
  SetFieldValue(f.items[0], f.items[0].fields[0], f.defaults, 0);
  EXPECT_EQ(f.defaults[0], 0x0F);
  EXPECT_EQ(f.defaults[1], 0xFF);
  // This item begins at byte 1, which it shares with the first item. The write above left that
  // byte at FF, so the three bytes read FF 12 34.
  EXPECT_EQ(ItemValue(f.items[1], f.defaults), 0xFF1234u);
  // Parsed into the same form again: items[0] below must be the new item, so the reader has to
  // replace the earlier content and not append to it.
  ASSERT_TRUE(ParseCfgForm("fbcfg 1\nimage 2\norder little\ndefault 0 3F FF\nitem 0 2 1 W\n", f));
  EXPECT_EQ(ItemValue(f.items[0], f.defaults), 0xFF3Fu);
}

// A setting kept in bits that do not lie side by side (a PIC's oscillator: bits 4, 1 and 0) is one
// field: its value reads and writes those bits only, the first listed the most significant.
TEST(CfgFormFile, AFieldOverBitsApart) {
  CfgForm f;
  std::string error;
  ASSERT_TRUE(ParseCfgForm("fbcfg 1\nimage 2\norder big\ndefault 0 3F 10\nitem 0 2 1 W\n"
                           "field 4,1,0 3 Oscillator\nchoice 4 INTOSC\nfield 2 2 Next\n",
                           f, &error))
      << error;
  const CfgItem& item = f.items[0];
  const CfgField& osc = item.fields[0];
  EXPECT_EQ(osc.width, 3);
  // Bits 4, 1 and 0 are 0x10 + 0x02 + 0x01 = 0x13; bit 2 between them belongs to the next field.
  EXPECT_EQ(osc.ItemMask(), 0x13u);
  EXPECT_EQ(FieldValue(item, osc, f.defaults), 4u) << "0x3F10: bit 4 set, bits 1 and 0 clear";
  // Tries all eight values of a 3-bit field. The image starts as 0x3FFF with the field's bits all
  // set, so a write that only sets bits and never clears them would show.
  for (std::uint32_t v = 0; v < 8; ++v) {
    std::vector<std::uint8_t> image{0x3F, 0xFF};
    SetFieldValue(item, osc, image, v);
    const std::uint32_t word = static_cast<std::uint32_t>(image[0] << 8 | image[1]);
    // 0x3FEC is 0x3FFF without the mask 0x13. The value's top bit moves from bit 2 to bit 4 and
    // the lower two stay in place: v = 5 gives 0x3FEC | 0x10 | 1 = 0x3FFD.
    EXPECT_EQ(word, 0x3FECu | (v & 4) << 2 | (v & 3)) << v;
    EXPECT_EQ(FieldValue(item, osc, image), v);
  }
}

TEST(CfgFormFile, LimitsAreInclusive) {
  // The first item starts at 1 and takes 4095 bytes, so it ends exactly at the largest image
  // length, and its code has the full eight digits.
  std::string text = "fbcfg 1\nimage 4096\nitem 1 4095 FFFFFFFF A\n";
  // Starts at 1 because the text already holds one item. The loop brings the count to the limit of
  // 256, and the item added after it makes 257.
  for (int i = 1; i < CfgForm::kMaxItems; ++i) text += "item 0 1 0 B\n";
  text += "item 0 4 1 C\nfield 0 32 Whole\nchoice 0xFFFFFFFF All ones\n";
  CfgForm f;
  std::string error;
  EXPECT_FALSE(ParseCfgForm(text, f, &error));
  EXPECT_NE(error.find("more than 256 items"), std::string::npos) << error;
  // Takes out one whole statement, 13 characters with its line end, which leaves exactly 256
  // items. The other limits are still reached, so this parse shows that each is allowed.
  text.erase(text.rfind("item 0 1 0 B\n"), 13);
  ASSERT_TRUE(ParseCfgForm(text, f, &error)) << error;
  // A 32-bit field is the edge case for a mask: one built by shifting a 32-bit 1 by the width
  // would be undefined here.
  EXPECT_EQ(f.items.back().fields[0].Mask(), 0xFFFFFFFFu);
  // No default names these bytes, so they are erased and the field reads all ones.
  EXPECT_EQ(FieldValue(f.items.back(), f.items.back().fields[0], f.defaults), 0xFFFFFFFFu);
}

TEST(CfgFormFile, ReadsOnlyRegularFilesOfBoundedSize) {
  const auto folder = testing::FreshTestFolder("cfg");
  CfgForm f;
  std::string error;
  // A folder exists but is not a regular file, so it must be refused just as the missing name
  // below is.
  EXPECT_FALSE(ReadCfgFormFile(folder, f, &error));
  EXPECT_FALSE(ReadCfgFormFile(folder / "missing.cfg", f, &error));
  {
    // The padding is a comment line, so the content is valid and size is the only ground for
    // refusal: the two statements put the file 16 bytes over the limit. The unnamed stream closes
    // at the end of the statement, so the data is on disk before the read.
    std::ofstream(folder / "big.cfg") << "fbcfg 1\nimage 1\n" << std::string(CfgForm::kMaxFileBytes, '#');
  }
  EXPECT_FALSE(ReadCfgFormFile(folder / "big.cfg", f, &error));
  EXPECT_NE(error.find("longer than"), std::string::npos) << error;
  { std::ofstream(folder / "ok.cf") << kGood; }
  EXPECT_TRUE(ReadCfgFormFile(folder / "ok.cf", f, &error)) << error;
}

TEST(CfgFormFile, RawFormNames) {
  // The ending decides, in either letter case. A longer ending that starts the same does not
  // count, nor does a bare "cf" without a dot.
  EXPECT_TRUE(IsRawFormName("AT89S5x.cf"));
  EXPECT_TRUE(IsRawFormName("x.CF"));
  EXPECT_FALSE(IsRawFormName("x.cfg"));
  EXPECT_FALSE(IsRawFormName("cf"));
}

// The files the build installs are all readable, in both languages, with the same items.
TEST(CfgFormFile, ShippedFilesAgreeAcrossLanguages) {
  // Needs the installed Cfg folder under the program folder; listing a missing CHS folder throws,
  // which fails the test.
  const auto chs = ProgramFolder() / "Cfg" / "CHS";
  const auto enu = ProgramFolder() / "Cfg" / "ENU";
  int files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(chs)) {
    CfgForm c, e;
    std::string error;
    ASSERT_TRUE(ReadCfgFormFile(entry.path(), c, &error)) << entry.path() << ": " << error;
    // Files are paired by name, so a CHS file with no ENU counterpart fails here.
    ASSERT_TRUE(ReadCfgFormFile(enu / entry.path().filename(), e, &error)) << entry.path() << ": " << error;
    // The comparison covers what must not depend on the language: default bytes, plug-ins and the
    // layout of the items. Titles and captions are left out because they are translated.
    EXPECT_EQ(c.defaults, e.defaults) << entry.path();
    EXPECT_EQ(c.plugins, e.plugins) << entry.path();
    // Stops the test on a mismatch, because the loop below uses one index for both lists.
    ASSERT_EQ(c.items.size(), e.items.size()) << entry.path();
    for (std::size_t i = 0; i < c.items.size(); ++i) {
      EXPECT_EQ(c.items[i].address, e.items[i].address);
      EXPECT_EQ(c.items[i].length, e.items[i].length);
      EXPECT_EQ(c.items[i].code, e.items[i].code);
      EXPECT_EQ(c.items[i].fields.size(), e.items[i].fields.size());
    }
    ++files;
  }
  // Without a minimum, an empty folder would pass with nothing compared.
  EXPECT_GE(files, 5);
}

}  // namespace
}  // namespace fb::setform
