/*
 * Builds the index, record and algorithm files that a catalogue load reads, and holds the
 * CBasicInfo object under test. Strings is the base layer: Record flattens tag and value pairs
 * with it, Algorithm adds a signature and raw blocks, and WriteCatalog joins the records into
 * data.dvf while listing their sizes in index.dvx. SetUp has to run first, because it creates the
 * folders and points the program folder at them; LoadOne then goes from pairs to a loaded chip in
 * one call.
 */
#pragma once
// A program folder of its own per test, with catalogue files written byte by byte, so the reader
// is checked against the file formats and not against our own compiler.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "base/paths.h"
#include "fusebay/common/testing/fakes.h"
#include "fusebay/link/basic_info.h"
#include "fusebay/link/catalog_reader.h"

namespace fb::testing {

using Pairs = std::vector<std::pair<std::string, std::string>>;

// NUL-terminated strings back to back.
inline std::string Strings(const std::vector<std::string>& strings) {
  std::string out;
  for (const auto& s : strings) {
    out += s;
    out += '\0';
  }
  return out;
}

inline std::string Record(const Pairs& pairs) {
  std::string out;
  for (const auto& [tag, value] : pairs) out += Strings({tag, value});
  return out;
}

// Each block is a tag, its decimal byte count and then the raw bytes with no NUL after them, so
// the code "CODE" is written as 3721, 4, CODE. An empty block is left out together with its tag.
inline std::string Algorithm(const Pairs& header, const std::string& code = "",
                             const std::string& params = "") {
  std::string out = Strings({"Orv Programmer"}) + Record(header);
  if (!code.empty()) out += Strings({"3721", std::to_string(code.size())}) + code;
  if (!params.empty()) out += Strings({"4832", std::to_string(params.size())}) + params;
  return out;
}

struct Entry {
  std::string maker, chip, record;
};

class CatalogFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    root_ = std::filesystem::temp_directory_path() /
            ("fb_catalog_" + std::to_string(::getpid()) + "_" + test->name());
    std::filesystem::remove_all(root_);
    std::filesystem::create_directories(root_ / "Lib" / "B3K");
    std::filesystem::create_directories(root_ / "Bin" / "B3K");
    SetProgramFolderForTesting(root_);
    app.state.Folders.LibFolder = "Lib\\B3K\\";
    app.state.Folders.BinFolder = "Bin\\B3K\\";
    WriteBin("A.alg", Algorithm({{"32", "64"}, {"34", "66"}, {"42", "74"}, {"43", "75"}}));
  }
  void TearDown() override {
    SetProgramFolderForTesting("");
    std::filesystem::remove_all(root_);
  }

  void WriteFile(const std::filesystem::path& path, const std::string& bytes) {
    // Binary mode keeps line break bytes as given. The temporary stream closes at the end of the
    // statement, so the file is complete when the call returns.
    std::ofstream(path, std::ios::binary) << bytes;
  }
  void WriteLib(const std::string& name, const std::string& bytes) {
    WriteFile(root_ / "Lib" / "B3K" / name, bytes);
  }
  void WriteBin(const std::string& name, const std::string& bytes) {
    WriteFile(root_ / "Bin" / "B3K" / name, bytes);
  }

  // index.dvx and data.dvf for the entries; consecutive entries of one maker share its "_MANU".
  void WriteCatalog(const std::vector<Entry>& entries) {
    std::vector<std::string> index{"Orv Programmer"};
    std::string data = Strings({"Orv Programmer"});
    std::string maker;
    bool first = true;
    for (const auto& e : entries) {
      if (first || e.maker != maker) {
        index.insert(index.end(), {"_MANU", e.maker});
        maker = e.maker;
      }
      // data.dvf opens with "Orv Programmer" and its NUL, 15 bytes, and the first entry's size
      // counts them: a first record of 100 bytes is listed as 115, while a second one of 10 bytes
      // is listed as 10.
      std::size_t size = e.record.size() + (first ? 15 : 0);
      index.insert(index.end(), {"_CHP", e.chip, "_Ser", "S", "_Type", "MCU", "_SIZE", std::to_string(size)});
      data += e.record;
      first = false;
    }
    WriteLib("index.dvx", Strings(index));
    WriteLib("data.dvf", data);
  }

  // One chip "C" of maker "M" with the pairs given, plus tag 131 "A.alg" unless given.
  bool LoadOne(Pairs pairs) {
    bool hasAlgorithm = false;
    for (const auto& p : pairs) hasAlgorithm |= p.first == "131";
    if (!hasAlgorithm) pairs.insert(pairs.begin(), {"131", "A.alg"});
    WriteCatalog({{"M", "C", Record(pairs)}});
    return info.LoadChip("C", "M");
  }

 public:
  std::filesystem::path root_;
  // info is built from app.ctx, so app has to be declared before it.
  FakeApp app;
  CBasicInfo info{app.ctx};
};

}  // namespace fb::testing
