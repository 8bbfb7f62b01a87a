#include <gtest/gtest.h>

#include <fstream>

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

}  // namespace
}  // namespace fb
