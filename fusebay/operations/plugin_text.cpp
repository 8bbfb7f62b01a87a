#include "fusebay/operations/plugin_text.h"

#include <cstring>

#include "base/text.h"

namespace fb {

std::string PluginTextBuffer::Text() const {
  const std::string_view raw(bytes_.data(), strnlen(bytes_.data(), size_));
  std::string text;
  if (GbkToUtf8(raw, text)) return text;
  // Not code-page text: keep what is plain ASCII rather than lose the whole line.
  text.clear();
  for (char c : raw) text += (static_cast<unsigned char>(c) < 0x80) ? c : '?';
  return text;
}

}  // namespace fb
