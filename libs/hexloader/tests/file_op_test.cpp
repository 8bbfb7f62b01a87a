// What every format shares: the factory, files that cannot be read or written, piece sizes and
// reports, saves that replace the old file whole or not at all, and no exception out of a load.

#include <unistd.h>

#include <stdexcept>

#include "base/testing/scoped_process.h"
#include "libs/hexloader/tests/hexloader_fixture.h"

namespace hexloader::testing {
namespace {

class FileOp : public HexloaderTest {};

TEST_F(FileOp, CreateMakesTheFourFormats) {
  const struct {
    int type;
    bool (*is)(IFileOP*);
  } cases[] = {
      {0, [](IFileOP* f) { return dynamic_cast<CPof*>(f) != nullptr; }},
      {1, [](IFileOP* f) { return dynamic_cast<CHEX*>(f) != nullptr; }},
      {2, [](IFileOP* f) { return dynamic_cast<CS19*>(f) != nullptr; }},
      {3, [](IFileOP* f) { return dynamic_cast<CJed*>(f) != nullptr; }},
  };
  for (const auto& c : cases) {
    std::unique_ptr<IFileOP> f(IFileOP::Create(c.type));
    ASSERT_TRUE(f && c.is(f.get())) << c.type;
    // SetNotifyFun gives back the callback that was set before: none at first, then Record.
    EXPECT_EQ(nullptr, f->SetNotifyFun(&Calls::Record));
    EXPECT_EQ(&Calls::Record, f->SetNotifyFun(nullptr));
  }
  EXPECT_EQ(nullptr, IFileOP::Create(4));
  EXPECT_EQ(nullptr, IFileOP::Create(-1));
  // The defaults of the interface: a format without texts leaves the comment alone.
  std::unique_ptr<IFileOP> hex(IFileOP::Create(1));
  char comment[4] = "abc";
  hex->GetComment(comment, sizeof comment);
  // The value is dropped by this format, so GetSecurity still answers 0.
  hex->SetSecurity(5);
  EXPECT_STREQ("abc", comment);
  EXPECT_EQ(0, hex->GetSecurity());
  EXPECT_EQ(0, hex->GetLength());
}

TEST_F(FileOp, DigitsAndByteOrder) {
  const char digits[] = "0123456789ABCDEFabcdef";
  // Positions 16 to 21 are the small letters a to f, whose values are i - 6, that is 10 to 15.
  for (int i = 0; i < 22; ++i) EXPECT_EQ(i < 16 ? i : i - 6, Fed<CHEX>::ASC2HEX(digits[i])) << digits[i];
  EXPECT_EQ(0x3412, Fed<CHEX>::Reverse(static_cast<unsigned short>(0x1234)));
  // The signed cases have the top bit set before or after the swap, so sign extension in a shift
  // would show up.
  EXPECT_EQ(static_cast<short>(0xFF80), Fed<CHEX>::Reverse(static_cast<short>(0x80FF)));
  EXPECT_EQ(0x78563412u, Fed<CHEX>::Reverse(0x12345678u));
  EXPECT_EQ(static_cast<int>(0x010000FF), Fed<CHEX>::Reverse(static_cast<int>(0xFF000001)));
}

TEST_F(FileOp, FilesThatCannotBeReadFailWithoutAReport) {
  Area area;
  ASSERT_TRUE(area.Add(0, 4, 0));
  for (int type = 0; type < 4; ++type) {
    SCOPED_TRACE(type);
    std::unique_ptr<IFileOP> f(IFileOP::Create(type));
    f->SetNotifyFun(&Calls::Record);
    EXPECT_EQ(0, f->Load(*area, 0, (dir_ / "missing").string()));
    EXPECT_EQ(0, f->Load(*area, 0, dir_.string())) << "a folder";
    EXPECT_EQ(0, f->Load(*area, 0, Write("empty", "").string()));
    // A device gives bytes without end, so it has to be refused before reading starts.
    EXPECT_EQ(0, f->Load(*area, 0, "/dev/zero")) << "no regular file";
    EXPECT_TRUE(Reported().empty());
    EXPECT_EQ(0, f->Save(*area, 0, (dir_ / "no" / "such" / "folder").string()));
    EXPECT_EQ(0, f->Save(*area, 0, dir_.string())) << "a folder";
  }
}

TEST_F(FileOp, LargeFilesAreReadInLargerPieces) {
  // Above 1,000,000 bytes the pieces are 16 x 64 KiB; a record runs across the first boundary.
  const std::string record = IntelRecord(0, 0x10, {0x42});
  const unsigned long size = 0x100000 + 5000;
  std::string text(size, ' ');
  // The first five characters of the record end the first piece, and the rest open the second.
  text.replace(0x100000 - 5, record.size(), record);
  Area area;
  ASSERT_TRUE(area.Add(0x10, 1));
  CHEX hex;
  hex.SetNotifyFun(&Calls::Record);
  ASSERT_EQ(1, hex.Load(*area, 0, Write("large.hex", text).string()));
  EXPECT_EQ(Bytes{0x42}, area.Read(0x10, 1));
  // Code 0 is told once per piece, with the bytes still unread before it and the bytes read once
  // it is in: 5000 were left for the second piece, which brings the total to size.
  EXPECT_EQ((std::vector<Call>{{0, size, 0x100000}, {0, 5000, size}}), Reported());
}

// A callback that cuts the file short after the first piece.
fs::path g_shrinking;
int CutShort(int code, unsigned long, unsigned long) {
  // A plain function pointer carries no state, so the path comes from a global. Ten bytes remain
  // after the first 64 KiB, fewer than the loader expects from the size it started with.
  if (code == 0) fs::resize_file(g_shrinking, 0x10000 + 10);
  return 0;
}

TEST_F(FileOp, AFileThatShrinksWhileLoadingFails) {
  // The S-record loader skips newlines without a report, so the failure can only come from the
  // missing bytes.
  g_shrinking = Write("shrinks.s19", std::string(0x30000, '\n'));
  Area area;
  CS19 s19;
  s19.SetNotifyFun(&CutShort);
  EXPECT_EQ(0, s19.Load(*area, 0, g_shrinking.string()));
}

int Throws(int code, unsigned long, unsigned long) {
  // CPof tells code 2 from DataBegin, so the exception starts deep inside the reader's callbacks.
  if (code == 2) throw std::runtime_error("from the callback");
  return 0;
}

// An area of another make that throws its gap record on stores too.
class StrictArea : public IDataArea {
 public:
  int Add(const BLOCK_tag&) override { return 0; }
  int Remove(const BLOCK_tag&) override { return 1; }
  int Size() override { return 1; }
  int BufferSize() override { return 4; }
  // The area is a single block of 4 bytes at address 0, and GetNextBlock ends the iteration right
  // after it.
  unsigned long GetFirstBlock(BLOCK_tag& out) override {
    out = BLOCK_tag();
    out.data = bytes_;
    out.length = 4;
    return 1;
  }
  unsigned long GetNextBlock(BLOCK_tag&) override { return 0; }
  void Init(unsigned char v) override { defaultValue_ = v; }
  void Init() override {}
  CArea& operator[](unsigned long address) override {
    // Only the address is remembered here; the lookup happens when the proxy is read or assigned.
    // All accesses share one proxy, so each must be finished before the next operator[].
    address_ = address;
    return proxy_;
  }
  unsigned char bytes_[4] = {};

 private:
  unsigned char* Byte() {
    if (address_ < 4) return bytes_ + address_;
    // The record is a member because its pointer is thrown: a local one would be gone by the time
    // it is caught. It names the 4 bytes at 0 as the block before and none after.
    gap_ = ExpectionBlock{static_cast<std::uint32_t>(address_), 0, 4, 0, 0};
    throw &gap_;
  }
  operator unsigned char*() override { return Byte(); }
  unsigned char& operator=(unsigned char v) override { return *Byte() = v; }
  operator unsigned char() override { return *Byte(); }

  unsigned long address_ = 0;
  ExpectionBlock gap_{};
  CArea proxy_{*this};
};

TEST_F(FileOp, NoExceptionLeavesALoadOrASave) {
  Area area;
  ASSERT_TRUE(area.Add(0, 4, 0));
  CPof pof;
  pof.SetNotifyFun(&Throws);
  // A 12-byte file header, then a packet with tag 17 and length 13: 12 zero bytes of data header
  // and one data byte. The explicit sizes keep the zero bytes inside the strings.
  const std::string file = std::string("POF\0\0\0\1\0\0\0\0\0", 12) + std::string("\x11\0\x0d\0\0\0", 6) +
                           std::string(12, '\0') + "\x01";
  EXPECT_EQ(0, pof.Load(*area, 0, Write("throws.pof", file).string()));

  // Every format fills and writes an area of another make through its byte operations.
  StrictArea strict;
  CHEX hex;
  // The bytes go to 2, 3 and 4. Address 4 lies outside and makes the area throw, but the load
  // still succeeds and keeps the 7 and 8.
  ASSERT_EQ(1, hex.Load(strict, 0, Write("in.hex", IntelRecord(0, 2, {7, 8, 9})).string()));
  EXPECT_EQ((Bytes{0, 0, 7, 8}), Bytes(strict.bytes_, strict.bytes_ + 4));
  const fs::path out = dir_ / "strict.s19";
  CS19 s19;
  ASSERT_EQ(1, s19.Save(strict, 0, out.string()));
  // Length 09 is 4 address bytes, 4 data bytes and the checksum.
  EXPECT_EQ("S3090000000000000708E7\r\nS9030000FC\r\n", ReadText(out));
}

TEST_F(FileOp, AFailedSaveLeavesTheOldFileWhole) {
  Area area;
  ASSERT_TRUE(area.Add(0, 0x40000, 1));
  for (int type = 0; type < 4; ++type) {
    SCOPED_TRACE(type);
    const fs::path file = Write("kept." + std::to_string(type), "the old content");
    std::unique_ptr<IFileOP> f(IFileOP::Create(type));
    // The POF writer takes its data size from the fuse count. Without it the packet would hold no
    // data, and the file would fit under the limit.
    f->SetFuses(8 * 0x40000);
    int saved = 0;
    {
      fb::testing::FullDisk full(100 * 1024);  // writes past 100 KiB fail
      saved = f->Save(*area, 0, file.string());
    }
    EXPECT_EQ(0, saved);
    EXPECT_EQ("the old content", ReadText(file));
    std::size_t files = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir_)) ++files;
    // Each round leaves its own kept file in the folder, so round type ends with type + 1 files.
    EXPECT_EQ(static_cast<std::size_t>(type + 1), files) << "no temporary file left";
    // Without the limit the same save goes through.
    EXPECT_EQ(1, f->Save(*area, 0, file.string()));
    // The full file is larger than the limit, which confirms that the limit made the first save
    // fail.
    EXPECT_LT(100u * 1024, fs::file_size(file));
  }
}

TEST_F(FileOp, TheTektronixPlaceholderReadsAndWritesNothing) {
  Area area;
  ASSERT_TRUE(area.Add(0, 4, 0));
  CTek tek;
  EXPECT_EQ(1, tek.Load(*area, 0, Write("in.tek", "/00000401020304").string()));
  EXPECT_EQ(Bytes(4, 0), area.Read(0, 4));
  const fs::path out = Write("out.tek", "old");
  // Success here means the old content is replaced by an empty file, not kept.
  EXPECT_EQ(1, tek.Save(*area, 0, out.string()));
  EXPECT_EQ("", ReadText(out));
}

}  // namespace
}  // namespace hexloader::testing
