#include <gtest/gtest.h>

#include <fstream>
#include <optional>

#include "base/disk_names.h"
#include "base/file_source.h"
#include "base/testing/test_folder.h"

namespace fb {
namespace {

// "固件.hex" as a Chinese Windows system names it.
const std::string kGbkName = "\xB9\xCC\xBC\xFE.hex";

TEST(DiskNames, AGbkNamedFileIsListedAndOpenedByItsUtf8Name) {
  const std::filesystem::path folder = testing::FreshTestFolder("disk-names");
  std::ofstream(folder / kGbkName) << "gbk";
  std::ofstream(folder / "plain.hex") << "plain";
  std::ofstream(folder / "芯片.hex") << "utf8";
  std::filesystem::create_directory(folder / "\xCE\xC4\xBC\xFE");  // "文件", a folder: not a file

  EXPECT_EQ(GbkNamedFiles(folder), std::vector<std::string>{"固件.hex"});
  EXPECT_EQ(OnDiskPath(folder / "固件.hex"), folder / kGbkName);
  EXPECT_EQ(OnDiskPath(folder / "芯片.hex"), folder / "芯片.hex") << "a name that is there stays";
  EXPECT_EQ(OnDiskPath(folder / "缺失.hex"), folder / "缺失.hex") << "nothing by either name";
  datafile::CFileSource source;
  ASSERT_EQ(source.Open(folder / "固件.hex"), ec::Ok);
  EXPECT_EQ(source.Size(), 3u);
  EXPECT_TRUE(GbkNamedFiles(folder / "missing").empty());
}

// The file a case-blind system would take a name for: the name itself, its GBK form, or a name
// differing only in the case of A to Z; and files guarded by their mode are read-only.
TEST(DiskNames, ANameMeetsTheFileACaseBlindSystemTakesItFor) {
  const std::filesystem::path folder = testing::FreshTestFolder("same-names");
  std::ofstream(folder / kGbkName) << "gbk";
  std::ofstream(folder / "fw.HEX") << "upper";
  std::ofstream(folder / "guarded.bin") << "kept";
  std::filesystem::permissions(folder / "guarded.bin", std::filesystem::perms::owner_read | std::filesystem::perms::group_read);
  struct Case {
    const char* name;
    std::optional<std::string> same;
  } cases[] = {{"fw.HEX", "fw.HEX"}, {"fw.hex", "fw.HEX"}, {"FW.Hex", "fw.HEX"}, {"固件.hex", "固件.hex"},
               {"固件.HEX", "固件.hex"}, {"fw", std::nullopt}, {"fw.bin", std::nullopt}, {"fw.hex.bak", std::nullopt}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::optional<std::filesystem::path> same = SameNameOnDisk(folder / c.name);
    ASSERT_EQ(same.has_value(), c.same.has_value());
    if (same) {
      EXPECT_EQ(*same, folder / *c.same);
    }
  }
  EXPECT_TRUE(IsReadOnlyFile(folder / "guarded.bin"));
  EXPECT_FALSE(IsReadOnlyFile(folder / "fw.HEX"));
  EXPECT_FALSE(IsReadOnlyFile(folder / "missing.bin")) << "nothing there to leave alone";
}

}  // namespace
}  // namespace fb
