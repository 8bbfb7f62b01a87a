/*
 * Turns a form and its image into text in two steps. ItemValueTexts reads one item as named
 * fields, a single number or a run of bytes; BuildConfigText frames those texts for each item in
 * form order and joins them. Neither changes the form or the image.
 */
#include "platform/setform/config_text.h"

#include "base/text.h"
#include "platform/setform/item_text.h"

namespace fb::setform {

std::vector<std::string> ItemValueTexts(const CfgItem& item, const std::vector<std::uint8_t>& image) {
  std::vector<std::string> texts;
  if (!item.fields.empty()) {
    for (const CfgField& f : item.fields) {
      const std::uint32_t v = FieldValue(item, f, image);
      const CfgChoice* c = f.Find(v);
      // A value that no choice names shows in hex, one digit per started four bits: width 2 gives
      // (2 + 3) / 4 = 1 digit, so 3 reads "0x3".
      texts.push_back(f.caption + "=" + (c ? c->text : "0x" + HexUpper(v, (f.width + 3) / 4)));
    }
    return texts;
  }
  if (!item.IsByteString()) {
    texts.push_back("0x" + HexUpper(ItemValue(item, image), item.length * 2));
    return texts;
  }
  // A short string of bytes shows whole; a long one its first 16 bytes.
  if (item.length <= CfgItem::kMaxNumberBytes) texts.push_back(ItemBytesText(item, image, item.length));
  else texts.push_back(ItemBytesText(item, image, 16) + "...");
  return texts;
}

std::string BuildConfigText(const CfgForm& form, const std::vector<std::uint8_t>& image, std::size_t limit) {
  std::string text;
  for (const CfgItem& item : form.items) {
    std::string entry = item.caption + "(" + HexUpper(static_cast<std::uint64_t>(item.address), 1) + "-" +
                        HexUpper(static_cast<std::uint64_t>(item.length), 1) + ")<" + item.code + ">:";
    for (const std::string& v : ItemValueTexts(item, image)) entry += v + ";";
    entry += "||";
    // Stops at the first entry that does not fit, even if a later, shorter one would.
    if (text.size() + entry.size() > limit) break;
    text += entry;
  }
  return text;
}

}  // namespace fb::setform
