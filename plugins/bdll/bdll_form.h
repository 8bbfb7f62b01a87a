#pragma once
// The form of a configuration plug-in with the BDll interface (bdll_exports.cpp): a dialog that
// edits one block of bytes, in the language the host asked for.

#include <QDialog>
#include <cstdint>
#include <vector>

namespace fb::bdll {

inline constexpr int kChinese = 67;
inline constexpr int kEnglish = 69;

class TBDllForm : public QDialog {
 public:
  explicit TBDllForm(std::size_t blockSize) : Block(blockSize, 0) {}

  // The block the host reads and writes; zero when the form is created.
  std::vector<std::uint8_t> Block;
  int Language = 0;

  // The texts of the form's language, UTF-8; null for a language the plug-in does not have.
  virtual const char* Title() const = 0;
  virtual const char* Description() const = 0;
  // Sets the texts of the language, then shows the block.
  virtual void FormShow() = 0;

  // Modal over parent (none: on its own); true when it closed with OK. The form belongs to the
  // plug-in, not to the parent, so the parent is lent for the showing only.
  bool ShowOver(QWidget* parent) {
    if (parent) setParent(parent, windowFlags() | Qt::Dialog);
    FormShow();
    const bool ok = exec() == QDialog::Accepted;
    if (parent) setParent(nullptr, windowFlags() | Qt::Dialog);
    return ok;
  }
};

// Each plug-in supplies these two.
TBDllForm* NewPluginForm();
void PluginStyle(std::int32_t style[3]);

}  // namespace fb::bdll
