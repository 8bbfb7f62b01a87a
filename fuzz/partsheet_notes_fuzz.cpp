// The note-file reader on any bytes: the first two lines of the input are the maker and the chip
// name searched for, the rest is the note file.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "plugins/partsheet/device_notes.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view in(reinterpret_cast<const char*>(data), size);
  auto line = [&in] {
    const std::size_t end = in.find('\n');
    std::string_view l = in.substr(0, end);
    in.remove_prefix(end == std::string_view::npos ? in.size() : end + 1);
    return l;
  };
  const std::string_view maker = line();
  const std::string_view chip = line();
  if (auto note = fb::partsheet::FindNoteInText(in, maker, chip)) {
    // The note is a piece of the file.
    if (note->size() > in.size()) __builtin_trap();
  }
  return 0;
}
