// Configuration-form files: any bytes are read or refused without harm; a file that is read keeps
// every range inside its image, and the configuration text of its image (and of a changed image)
// parses back, item by item, to the file's own items.

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "fusebay/mainwindow/config_words.h"
#include "platform/setform/config_text.h"

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

std::string Hex(int v) {
  static const char* digits = "0123456789ABCDEF";
  std::string s;
  do {
    s.insert(s.begin(), digits[v & 15]);
    v >>= 4;
  } while (v);
  return s;
}

void CheckText(const fb::setform::CfgForm& form, const std::vector<std::uint8_t>& image) {
  const std::string text = fb::setform::BuildConfigText(form, image);
  Check(text.size() <= fb::setform::kMaxConfigText);
  const auto items = fb::WalkConfigText(text);
  Check(items.size() <= form.items.size());
  for (std::size_t i = 0; i < items.size(); ++i) {
    const fb::setform::CfgItem& item = form.items[i];
    const std::string& head = items[i].head;
    Check(fb::GetParameterText(head) == item.caption);
    Check(fb::GetParameterAddress(head) == item.address);
    Check(fb::GetParameterLength(head) == item.length);
    Check(fb::GetParameterCode(head) == item.code);
    Check(head == item.caption + "(" + Hex(item.address) + "-" + Hex(item.length) + ")<" + item.code + ">");
    Check(items[i].values == fb::setform::ItemValueTexts(item, image));
  }
  // Every item fits an image of the file's length, so the operation dialogs offer each one.
  Check(fb::ConfigWordItems(text, static_cast<int>(image.size())).size() == items.size());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  fb::setform::CfgForm form;
  if (!fb::setform::ParseCfgForm(bytes, form)) {
    Check(form.items.empty() && form.defaults.empty());
    return 0;
  }
  Check(!form.defaults.empty() && form.defaults.size() <= fb::setform::CfgForm::kMaxImage);
  Check(form.plugins.size() <= fb::setform::CfgForm::kMaxPlugins);
  std::vector<std::uint8_t> image = form.defaults;
  for (const auto& item : form.items) {
    Check(item.length >= 1 && item.address + item.length <= static_cast<int>(image.size()));
    for (const auto& field : item.fields) {
      // A field given as a list of bits lies where its bits are, as the form reads it.
      Check(item.length <= 4 && (field.ItemMask() >> (item.length * 8)) == 0);
      for (const auto& choice : field.choices) Check(choice.value <= field.Mask());
    }
  }
  CheckText(form, image);
  // Every field set to its last choice (or all ones) reads back, and leaves the others alone.
  for (const auto& item : form.items)
    for (const auto& field : item.fields) {
      const std::uint32_t v = field.choices.empty() ? field.Mask() : field.choices.back().value;
      const std::uint64_t before = fb::setform::ItemValue(item, image);
      fb::setform::SetFieldValue(item, field, image, v);
      Check(fb::setform::FieldValue(item, field, image) == v);
      const std::uint64_t mask = field.ItemMask();
      Check((fb::setform::ItemValue(item, image) & ~mask) == (before & ~mask));
    }
  CheckText(form, image);
  return 0;
}
