#pragma once
// A text buffer handed to a plug-in: the stated size, zero-filled, plus one NUL the plug-in is
// not told about, so a text that fills the whole buffer still ends. Read back as UTF-8.

#include <cstddef>
#include <string>
#include <vector>

namespace fb {

class PluginTextBuffer {
 public:
  explicit PluginTextBuffer(int size) : bytes_(static_cast<std::size_t>(size) + 1, '\0'), size_(static_cast<std::size_t>(size)) {}
  char* data() { return bytes_.data(); }
  // The text up to its NUL or the end of the stated size, from the system code page; bytes that
  // do not convert read as '?'.
  std::string Text() const;

 private:
  std::vector<char> bytes_;
  std::size_t size_;
};

}  // namespace fb
