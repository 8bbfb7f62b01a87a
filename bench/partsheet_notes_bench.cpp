// The notes of one chip found in 2 MiB of note files (goal: 20 ms or less). The records name
// many chips each, so a reader that looks for each name's line end from scratch shows.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "plugins/partsheet/device_notes.h"

namespace {

std::string NoteFile(int records, int namesPerRecord, int fileIndex) {
  std::string text = "Notes of our own making\r\n";
  for (int r = 0; r < records; ++r) {
    text += "*|" + std::to_string(r) + " MAKER";
    for (int n = 0; n < namesPerRecord; ++n) text += " CHIP" + std::to_string(fileIndex) + "_" + std::to_string(r) + "_" + std::to_string(n);
    text += "\r\n";
    for (int l = 0; l < 4; ++l) text += "A line of the note that tells how the chip is wired and programmed.\r\n";
  }
  return text;
}

void BM_NotesInTwoMegabytes(benchmark::State& state) {
  const auto folder = std::filesystem::temp_directory_path() / ("fb_notes_bench_" + std::to_string(getpid()));
  std::filesystem::create_directories(folder);
  std::size_t total = 0;
  for (int f = 0; total < (2u << 20); ++f) {
    std::string text = NoteFile(200, 40, f);
    if (f == 3) text += "*|x MAKER LAST ONE\r\nThe note looked for.\r\n";
    total += text.size();
    std::ofstream(folder / ("notes" + std::to_string(f) + ".mes"), std::ios::binary) << text;
  }
  for (auto _ : state) {
    auto notes = fb::partsheet::FindNotes(folder, "MAKER", "ONE");
    if (notes.size() != 1) state.SkipWithError("the note was not found");
    benchmark::DoNotOptimize(notes);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * total));
  std::filesystem::remove_all(folder);
}
BENCHMARK(BM_NotesInTwoMegabytes)->Unit(benchmark::kMillisecond);

}  // namespace
