/*
 * Builds hex-format records as strings, writes them to a folder of the running test and supplies
 * the buffer that the file operations work on. The record builders compute each checksum from the
 * same fields they print. A test typically joins records with Lines, stores them with Write, hands
 * the path to files_ and then looks at buf_. The base SetUp has to run first, because dir_ is
 * empty and no checksum prompt is set until then.
 */
#pragma once
// Helpers for the data-file tests: a buffer with its file operations, files in the test output
// folder, and record builders with correct (or deliberately wrong) checksums.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fusebay/buffer/data_files/data_files.h"
#include "fusebay/buffer/tests/buffer_fixture.h"

namespace fb::testing {

namespace fs = std::filesystem;

// Only the low eight bits are printed, so callers can pass a 16-bit offset unmasked to get its low
// byte: 0x1234 gives "34".
inline std::string Hex2(unsigned v) {
  static const char* d = "0123456789ABCDEF";
  return {d[(v >> 4) & 15], d[v & 15]};
}

// ":LLAAAATT data CC"; checksumDelta spoils the checksum.
inline std::string IntelRecord(unsigned type, unsigned offset, const ByteVec& data, int checksumDelta = 0) {
  unsigned sum = static_cast<unsigned>(data.size()) + (offset >> 8) + (offset & 0xFF) + type;
  std::string s = ":" + Hex2(static_cast<unsigned>(data.size())) + Hex2(offset >> 8) + Hex2(offset) + Hex2(type);
  for (auto b : data) s += Hex2(b), sum += b;
  // The outer mask turns 256 into 00 when the sum's low byte is zero. Two data bytes 01 02 at
  // offset 0x0100, type 0, sum to 6 and give FA.
  return s + Hex2((256 - (sum & 0xFF) + checksumDelta) & 0xFF);
}

// "S" type, count, address (2, 3 or 4 bytes by type), data, ones' complement checksum.
inline std::string SRecord(char type, std::uint32_t address, const ByteVec& data, int checksumDelta = 0) {
  const int adrBytes = type == '2' || type == '8' ? 3 : (type == '3' || type == '7' ? 4 : 2);
  // The count includes the checksum byte: an S1 record with two data bytes has 2 + 2 + 1 = 5.
  const unsigned count = static_cast<unsigned>(adrBytes + data.size() + 1);
  unsigned sum = count;
  std::string s = std::string("S") + type + Hex2(count);
  for (int i = adrBytes - 1; i >= 0; --i) {
    const unsigned b = (address >> (8 * i)) & 0xFF;
    s += Hex2(b), sum += b;
  }
  for (auto b : data) s += Hex2(b), sum += b;
  return s + Hex2((~sum + checksumDelta) & 0xFF);
}

// Expects uppercase digits, as Hex2 makes them.
inline unsigned DigitSum(const std::string& hex) {
  unsigned s = 0;
  for (char c : hex) s += static_cast<unsigned>(c <= '9' ? c - '0' : c - 'A' + 10);
  return s;
}

// "/" address count header-checksum data data-checksum.
inline std::string TekRecord(unsigned address, const ByteVec& data, int checksumDelta = 0) {
  const std::string head = Hex2(address >> 8) + Hex2(address) + Hex2(static_cast<unsigned>(data.size()));
  std::string body;
  for (auto b : data) body += Hex2(b);
  std::string s = "/" + head + Hex2(DigitSum(head) & 0xFF);
  // Without data the record ends at the header checksum, and checksumDelta has no effect.
  if (data.empty()) return s;
  return s + body + Hex2((DigitSum(body) + checksumDelta) & 0xFF);
}

// "%" length type checksum N address data; the length counts every character after "%".
inline std::string TekExRecord(unsigned type, const std::string& address, const ByteVec& data,
                               int checksumDelta = 0) {
  std::string body = Hex2(static_cast<unsigned>(address.size())).substr(1) + address;
  for (auto b : data) body += Hex2(b);
  // The 5 stands for two length digits, one type digit and two checksum digits; address "100" with
  // one data byte gives 5 + 6 = 11.
  const unsigned length = static_cast<unsigned>(5 + body.size());
  const std::string lt = Hex2(length) + Hex2(type).substr(1);
  const unsigned sum = DigitSum(lt) + DigitSum(body) + checksumDelta;
  return "%" + lt + Hex2(sum & 0xFF) + body;
}

inline std::string Lines(const std::vector<std::string>& lines) {
  std::string s;
  for (const auto& l : lines) s += l + "\r\n";
  return s;
}

class DataFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* out = std::getenv("FB_TEST_OUTPUT");
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "." + info->name();
    // A slash in a parameterized test's name would otherwise create nested folders.
    for (char& c : name) {
      if (c == '/') c = '_';
    }
    dir_ = fs::path(out ? out : fs::temp_directory_path().string()) / "data_files" / name;
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    files_.SetChecksumPrompt([this] {
      ++prompts_;
      return answer_;
    });
  }

  fs::path Write(const std::string& name, const std::string& content) {
    const fs::path p = dir_ / name;
    // The temporary stream closes at the end of this statement, so the file is complete before its
    // path is returned.
    std::ofstream(p, std::ios::binary) << content;
    return p;
  }
  fs::path WriteBytes(const std::string& name, const ByteVec& content) {
    return Write(name, std::string(content.begin(), content.end()));
  }
  static ByteVec ReadBytes(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return ByteVec(std::istreambuf_iterator<char>(in), {});
  }
  static std::string ReadText(const fs::path& p) {
    const ByteVec b = ReadBytes(p);
    return std::string(b.begin(), b.end());
  }

  fs::path dir_;
  CZoneBuffer buf_;
  // Declared after buf_, which must exist before it is passed in here.
  CDataFiles files_{buf_};
  int prompts_ = 0;
  bool answer_ = true;
};

}  // namespace fb::testing
