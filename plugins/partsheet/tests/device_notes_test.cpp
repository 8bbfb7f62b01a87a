// The note library's built-in notes and its note-file reader.

#include <gtest/gtest.h>

#include <fstream>

#include "base/testing/test_folder.h"
#include "plugins/partsheet/device_notes.h"

namespace fb::partsheet {
namespace {

// Each row looks up one key. A kind of nullopt expects no note, as for "DS2502_INFORMATION_TO92X",
// where an exact key has a tail added. "EN25S40TXYZ" is found by its prefix and carries the title
// "EN25S40T", so the title need not repeat the key asked for.
TEST(BuiltInNotes, ExactKeysFirstThenPrefixesInOrderCaseSensitive) {
  struct Row {
    std::string key;
    std::optional<NoteKind> kind;
    std::string title;
    std::string textStart;
  } rows[] = {
      {"DS2502_INFORMATION_TO92", NoteKind::SocketPicture, "", ""},
      {"DS2502_INFORMATION_TO92X", std::nullopt, "", ""},
      {"AT25020(ICP)", NoteKind::Box, "AT25020(ICP)", "If programming is unstable\xEF\xBC\x8C\r\nplease"},
      {"AT25020(ICP)2", std::nullopt, "", ""},
      {"EN25S40T", NoteKind::Box, "EN25S40T", "OTP Sector at buffer 0x80000---0x800FF\r\n"},
      {"EN25S40TXYZ", NoteKind::Box, "EN25S40T", "OTP Sector at buffer 0x80000---0x800FF\r\n"},
      {"en25s40t", std::nullopt, "", ""},
      {"EN25T80A", NoteKind::Box, "EN25T80", "OTP Sector at buffer 0x100000---0x1000FF"},
      {"S29HI_ROM_64", NoteKind::Box, "S29HI_ROM", "IMPORTANT:\r\nFlash Memory"},
      {"AVR Calibration", NoteKind::Box, "AVR Calibration", "!ATTENTION:\r\nOn the Briskcut3300U"},
      {"R5F_POWERON_PARAMETER", NoteKind::Box, "R5F", "Attention:\r\nThis chip contain 7 ID code."},
      {"M38D24", NoteKind::Box, "M38D24", "Set configuration correctly"},
      {"ADUC814", NoteKind::Box, "ADUC814", "Code Area(8k bytes)"},
      {"ADUC845", NoteKind::Box, "ADUC845", "Code Area(62k bytes)"},
      {"EMC_78MXX_611", NoteKind::AdapterPicture, "", ""},
      {"HD64F38344", NoteKind::Box, "Device Information", "After security,"},
      {"R8C_TINY_13", NoteKind::Box, "Device Information", "Set the Configuration correctly"},
      {"NoSpecial", std::nullopt, "", ""},
      {"", std::nullopt, "", ""},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.key);
    auto note = FindBuiltInNote(r.key);
    // A mismatch ends the whole test here, so the lines below read *r.kind only when both sides
    // hold a value.
    ASSERT_EQ(note.has_value(), r.kind.has_value());
    if (!note) continue;
    EXPECT_EQ(note->kind, *r.kind);
    EXPECT_EQ(note->title, r.title);
    // Only the start of the text is compared; an empty textStart matches any text, so the picture
    // rows check nothing here.
    EXPECT_EQ(note->text.substr(0, r.textStart.size()), r.textStart);
  }
  // The table looks only at how texts begin; these two lines check that long texts also arrive
  // with their ends intact.
  EXPECT_TRUE(FindBuiltInNote("ADUC814")->text.ends_with("02000h-0227Fh. "));
  EXPECT_TRUE(FindBuiltInNote("S29HI_ROM")->text.ends_with("can only be protected.\r\n"));
}

TEST(NoteText, RecordsMatchByMakerAndOneOfTheirNames) {
  // A record is "*|", a tag, the maker and the names, parted by blanks up to the line end; its
  // note then runs to the next "*|". The first marker here is followed straight by a line end, and
  // the two real records after it must still be found.
  const std::string file = "text before any record *|\r\n*|1 M A B\r\nline\r\n*|2 M C\r\nsecond\r\nlast\r\n";
  struct Row {
    const char* maker;
    const char* chip;
    std::optional<std::string> note;
  } rows[] = {
      {"M", "A", "line\r\n"},
      {"M", "B", "line\r\n"},
      {"M", "C", "second\r\nlast\r\n"},  // the last record runs to the end, line breaks included
      {"m", "A", std::nullopt},          // maker case differs
      {"M", "a", std::nullopt},
      {"M", "D", std::nullopt},
      {"1", "M", std::nullopt},  // the tag is not a maker
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(std::string(r.maker) + "/" + r.chip);
    // Comparing optionals keeps a record with an empty note apart from no record at all.
    EXPECT_EQ(FindNoteInText(file, r.maker, r.chip), r.note);
  }
}

// The zero-byte row gives its length, 21, because a plain literal would stop at the zero and lose
// the second record, and the row would then pass without testing anything. In the "no maker blank"
// row the header ends at its line end, so the "A" below it is not taken as a name.
TEST(NoteText, EdgesOfTheRecordLayout) {
  struct Row {
    const char* what;
    std::string file, chip;
    std::optional<std::string> note;
  } rows[] = {
      {"two matching records: the first", "*|1 M A\r\none\r\n*|2 M A\r\ntwo\r\n", "A", "one\r\n"},
      {"two blanks make an empty name", "*|1 M  A\r\nx", "", "x"},
      {"a blank before the line end", "*|1 M A \r\nx", "A", "x"},
      {"a zero byte ends the file", std::string("*|1 M B\r\nx\0*|2 M A\r\ny", 21), "A", std::nullopt},
      {"a header without line end", "*|1 M A", "A", ""},
      {"no maker blank", "*|1 M\r\nA\r\n*|2 M A\r\nz", "A", "z"},
      {"no blank at all", "*|tag", "A", std::nullopt},
      {"a long name by its first 511", "*|1 M " + std::string(600, 'N') + "\r\nlong", std::string(511, 'N'), "long"},
      {"the 512th name counts", [] {
         std::string f = "*|1 M";
         // The names run from N1 to N512, so asking for the last one shows that kMaxNamesPerRecord
         // itself is still within the limit.
         for (int i = 1; i <= 512; ++i) f += " N" + std::to_string(i);
         return f + "\r\nmany";
       }(), "N512", "many"},
      {"the 513th does not", [] {
         std::string f = "*|1 M";
         // One name more than kMaxNamesPerRecord; N513 must not match.
         for (int i = 1; i <= 513; ++i) f += " N" + std::to_string(i);
         return f + "\r\nmany";
       }(), "N513", std::nullopt},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    EXPECT_EQ(FindNoteInText(r.file, "M", r.chip), r.note);
  }
}

// The files are written out of order, and "a.MES" has its extension in capitals, so the expected
// list checks both the sorting and the case-blind extension. "b.mes" holds two matching records,
// of which only the first may appear.
TEST(NoteFiles, OneNotePerMatchingFileInNameOrder) {
  const auto folder = testing::FreshTestFolder("notes");
  auto write = [&](const char* name, const std::string& text) {
    // Binary mode writes the line ends unchanged, and the temporary stream closes at the end of
    // the statement, so the file is complete before FindNotes reads it.
    std::ofstream(folder / name, std::ios::binary) << text;
  };
  write("b.mes", "*|1 M A\r\nfrom b\r\n*|2 M A\r\nnot shown\r\n");
  write("a.MES", "*|1 M A\r\nfrom a\r\n");
  write("c.txt", "*|1 M A\r\nnot a note file\r\n");
  write("d.mes", "*|1 M B\r\nother chip\r\n");
  // It has the right extension but is a folder, so it must be skipped.
  std::filesystem::create_directory(folder / "e.mes");
  // The 9-byte header puts the file just over kMaxNoteFileBytes. Its record would match, so its
  // absence from the result shows that the size limit works.
  std::string big = "*|1 M A\r\n" + std::string(kMaxNoteFileBytes, 'x');
  write("f.mes", big);
  EXPECT_EQ(FindNotes(folder, "M", "A"), (std::vector<std::string>{"from a\r\n", "from b\r\n"}));
  // A folder that does not exist gives an empty list, not an exception.
  EXPECT_TRUE(FindNotes(folder / "missing", "M", "A").empty());
}

}  // namespace
}  // namespace fb::partsheet
