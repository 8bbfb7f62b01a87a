#pragma once
// The fuzz driver shared by the single-buffer editor's readers. An input is eight bytes that shape
// the buffer and the load (bytes per line, lines, last line, fixed length, word style, the
// additional area, the start address, load style, byte order, window) followed by the file.
// Besides "no crash", every run checks: the cells always cover Total; a refused load changes no
// cell; and what a plain load of every byte read, written back by our writer and read again, gives
// the same main data (the additional area the same through its side file).

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "fusebay/buffer/single_hex/hex_edit_files.h"
#include "fusebay/buffer/zone_types.h"
#include "fuzz/fuzz_files.h"

namespace fb::fuzz {

enum class SingleReader { Hex, SRecord, Side, HexAdd };

inline void Check(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "single-buffer fuzz: %s\n", what);
    std::abort();
  }
}

struct SingleSetup {
  int bytesPerLine = 16, fullLines = 256, lastLine = 0;
  bool fixed = true, word = false, additional = false;
  int additionalSize = 2, additionalAdr = 0x10000, bgnAdr = 0;
  int style = LOAD_ALL_Style;
  bool noSwap = true, windowed = false;
  int fileBgn = 0, buffBgn = 0, even = 0xFF, fill = 0xFF;
};

inline SingleSetup DecodeSetup(const std::uint8_t* h) {
  static const int kPerLine[] = {2, 4, 8, 16, 32, 7, 16, 8};
  static const int kLines[] = {0, 1, 4, 16, 256, 1024, 3, 64};
  static const int kAddSize[] = {1, 2, 8, 40, 300, 2, 17, 64};
  static const int kAddAdr[] = {0, 0x100, 0x10000, 0x1FFF8, 0xFFFFF0, 0x7FFFFFF0, 0x10000, 0x30};
  static const int kBgn[] = {0, 0x10, 0x100, 0x10000};
  static const int kFileBgn[] = {0, 1, 4, 0x100, 0x10000, 0xFFFF00, 0, 2};
  static const int kBuffBgn[] = {0, 1, 8, 0x20, 0x100, 0x10010, 0, 3};
  SingleSetup s;
  s.bytesPerLine = kPerLine[h[0] & 7];
  s.lastLine = (h[0] >> 3) % 9;
  s.fullLines = kLines[h[1] & 7];
  s.fixed = !(h[1] & 0x08);
  s.word = h[1] & 0x10;
  s.additional = h[2] & 1;
  s.additionalSize = kAddSize[(h[2] >> 1) & 7];
  s.additionalAdr = kAddAdr[h[3] & 7];
  s.bgnAdr = kBgn[(h[3] >> 3) & 3];
  s.style = h[4] % 10 == 9 ? 200 : h[4] % 10;
  s.noSwap = h[4] & 0x80;
  s.windowed = h[5] & 1;
  s.fileBgn = kFileBgn[(h[5] >> 1) & 7];
  s.buffBgn = s.bgnAdr + kBuffBgn[(h[5] >> 4) & 7];
  s.even = h[6];
  s.fill = h[7];
  return s;
}

inline void ShapeModel(CHexEditModel& m, const SingleSetup& s) {
  m.SetBytesPerLine(s.bytesPerLine);
  m.ApplyLayout();
  m.SetLastLines(s.lastLine);
  m.ModifyDisplayMainSize(s.fullLines);
  m.SetFixedLength(s.fixed);
  m.SetAdditionalSize(s.additionalSize);
  m.SetAdditionalFlag(s.additional);
  m.SetnAdditionalAdr(s.additionalAdr);
  m.SetBgnAdr(s.bgnAdr);
  m.SetWordStyle(s.word);
  m.ApplyLayout();
  // Something in every cell, so that a load shows what it wrote.
  for (std::int64_t c = 0; c < m.Total(); ++c) m.MutableCell(c)->value = static_cast<std::uint8_t>(c * 13 + 1);
}

inline std::vector<std::uint8_t> CellValues(const CHexEditModel& m, std::int64_t from, std::int64_t to) {
  std::vector<std::uint8_t> v;
  for (std::int64_t c = from; c < to; ++c) v.push_back(m.Cell(c)->value);
  return v;
}

inline std::vector<std::uint8_t> AllCells(const CHexEditModel& m) {
  return CellValues(m, 0, static_cast<std::int64_t>(m.Cells().size()));
}

// The files the readers and writers get, in the target's own folder.
struct SingleFiles {
  std::string input = (FuzzFolderPath() / "single.in").string();
  std::string output = (FuzzFolderPath() / "single.out").string();
};

inline void RunSingle(SingleReader reader, const std::uint8_t* data, std::size_t size) {
  if (size < 8) return;
  const SingleSetup s = DecodeSetup(data);
  static const SingleFiles files;
  WriteFuzzFile(files.input, data + 8, size - 8);

  CHexEditModel m;
  CHexEditFiles io(m);
  ShapeModel(m, s);
  const std::vector<std::uint8_t> before = AllCells(m);
  const std::int64_t totalBefore = m.Total();
  bool ok = false;
  switch (reader) {
    case SingleReader::Hex:
      ok = s.windowed ? io.LoadFromHexFileEx(files.input, s.fileBgn, s.buffBgn, s.noSwap, s.even, 0, s.style)
                      : io.LoadFromHexFile(files.input, s.noSwap, s.even, s.fill, s.style);
      break;
    case SingleReader::SRecord:
      ok = s.windowed ? io.LoadFromS19FileEx(files.input, s.fileBgn, s.buffBgn, s.noSwap, s.even, 0, s.style)
                      : io.LoadFromS19File(files.input, s.noSwap, s.even, s.fill, s.style);
      break;
    case SingleReader::Side: ok = io.LoadAdditionData(files.input, s.noSwap); break;
    case SingleReader::HexAdd: {
      (void)io.IfHaveAdditionalData(files.input);
      const int n = io.LoadFromHexAdd(files.input, s.noSwap);
      ok = n >= 0;
      if (ok) Check(CellValues(m, 0, m.M() + m.G()) == std::vector<std::uint8_t>(before.begin(), before.begin() + m.M() + m.G()),
                    "the additional area's reader changed the main data");
      break;
    }
  }
  Check(static_cast<std::int64_t>(m.Cells().size()) >= m.Total(), "fewer cells than Total");
  if (!ok) {
    Check(AllCells(m) == before && m.Total() == totalBefore, "a refused load changed the cells");
    return;
  }

  // Written back and read again.
  if ((reader == SingleReader::Hex || reader == SingleReader::SRecord) && !s.windowed && s.fixed && !s.word &&
      s.style == LOAD_ALL_Style && s.even == 0xFF && s.fill == 0xFF) {
    const std::vector<std::uint8_t> main = CellValues(m, 0, m.M());
    if (!io.SaveToHexFile(files.output, s.noSwap, true)) {
      Check(std::int64_t{s.additionalAdr} + m.A() - 1 > 0xFFFFFF, "cannot write the file back");
      return;
    }
    CHexEditModel again;
    CHexEditFiles againIo(again);
    ShapeModel(again, s);
    Check(againIo.LoadFromHexFile(files.output, s.noSwap, 0xFF, 0xFF, LOAD_ALL_Style), "our file did not load");
    Check(CellValues(again, 0, again.M()) == main, "our file loaded other main data");
  }
  if (reader == SingleReader::Side && s.additional) {
    const std::vector<std::uint8_t> loaded = AllCells(m);
    if (!io.SaveAdditionData(files.output, s.noSwap)) {
      Check(std::int64_t{s.additionalAdr} + m.A() - 1 > 0xFFFFFF, "cannot write the side file back");
      return;
    }
    for (std::int64_t c = m.M() + m.G(); c < m.Total(); ++c) m.MutableCell(c)->value = 0;
    Check(io.LoadAdditionData(files.output, s.noSwap), "our side file did not load");
    Check(AllCells(m) == loaded, "our side file loaded another area");
  }
}

}  // namespace fb::fuzz
