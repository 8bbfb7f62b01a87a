/*
 * Keeps one configuration form with its current image and its plug-ins, from creation to release.
 * Creating a form reads the file, starts the image from the defaults and loads the plug-ins;
 * showing it lets the view edit a copy that replaces the image only after OK. RunPlugin carries a
 * block from the host's get callback through a plug-in's form to the set callback. While showing_
 * is set, creating, freeing and showing again are refused, but the host may still write the image,
 * and the view is told.
 */
#include "platform/setform/setform.h"

#include <algorithm>
#include <cstring>

#include "base/text.h"
#include "platform/setform/config_text.h"

namespace fb::setform {

CSetform::~CSetform() = default;

void* CSetform::Cfg_SetMainHwnd(void* hwnd) {
  hwnd_ = hwnd;
  return hwnd;
}

void CSetform::Cfg_freeForm() {
  // The form on screen keeps its state until it closes.
  if (showing_) return;
  form_.reset();
  image_.clear();
  plugins_.clear();
  pluginErrors_.clear();
  file_.clear();
  setBuffer_ = nullptr;
  getBuffer_ = nullptr;
}

bool CSetform::Cfg_CreateCFGForm(const std::filesystem::path& file, const std::filesystem::path& pluginFolder,
                                 int language, CfgBufferCallback setBuffer, CfgBufferCallback getBuffer) {
  if (showing_) return false;
  Cfg_freeForm();
  // Cfg_freeForm leaves the last load error in place, so it is cleared here.
  loadError_.clear();
  // The file is read into a local form, so form_ never holds one that failed to load.
  auto form = std::make_unique<CfgForm>();
  if (!ReadCfgFormFile(file, *form, &loadError_)) return false;
  form_ = std::move(form);
  file_ = file;
  image_ = form_->defaults;
  language_ = language;
  setBuffer_ = std::move(setBuffer);
  getBuffer_ = std::move(getBuffer);
  // LoadPlugins uses form_ and language_, so both must be set by now.
  LoadPlugins(pluginFolder);
  return true;
}

void CSetform::LoadPlugins(const std::filesystem::path& folder) {
  for (const std::string& name : form_->plugins) {
    std::string error;
    auto lib = BDllLibrary::Load(folder, name, &error);
    if (!lib) {
      pluginErrors_.push_back(error);
      continue;
    }
    PluginEntry entry;
    entry.name = name;
    lib->CreateForm(language_);
    // Plug-in texts are in the code page; one that does not convert shows the file name.
    if (!GbkToUtf8(lib->Title(), entry.title) || entry.title.empty()) entry.title = name;
    if (!GbkToUtf8(lib->Description(), entry.description)) entry.description.clear();
    // Moved only now, because the title and description above are still read through lib.
    entry.library = std::move(lib);
    plugins_.push_back(std::move(entry));
  }
}

bool CSetform::Cfg_ShowCFGForm(bool editable, bool byFields) {
  if (!form_ || !view_ || showing_) return false;
  // The view works on a copy, so closing without OK leaves image_ alone. Bytes the host writes
  // meanwhile go to image_, and the view must take them over from ImageReplaced, since after OK
  // the copy replaces image_ whole.
  std::vector<std::uint8_t> edited = image_;
  showing_ = true;
  const bool ok = view_->Show(*this, edited, editable, byFields);
  showing_ = false;
  if (!ok || !editable) return false;
  // The image keeps its length whatever the view did to the copy: a short one is filled with 0xFF,
  // a long one is cut.
  edited.resize(image_.size(), 0xFF);
  image_ = std::move(edited);
  return true;
}

bool CSetform::Cfg_GetBuffValue(std::uint8_t* buffer, int length) {
  if (!form_ || !buffer || length < 0) return false;
  const auto n = std::min(static_cast<std::size_t>(length), image_.size());
  std::copy_n(image_.begin(), n, buffer);
  return true;
}

bool CSetform::Cfg_SetBuffValue(int length, const std::uint8_t* buffer) {
  if (!form_ || !buffer || length < 0) return false;
  const auto n = std::min(static_cast<std::size_t>(length), image_.size());
  std::copy_n(buffer, n, image_.begin());
  if (showing_ && view_) view_->ImageReplaced(image_);
  return true;
}

std::string CSetform::ConfigString() const { return form_ ? BuildConfigText(*form_, image_) : std::string(); }

void CSetform::Cfg_GetConfigString(char* buffer, std::size_t size) {
  if (!buffer || size == 0) return;
  // One byte is held back for the NUL, so size 1 gives just the NUL; a larger buffer than needed
  // still gets at most kMaxConfigText bytes.
  const std::string text = form_ ? BuildConfigText(*form_, image_, std::min(size - 1, kMaxConfigText)) : std::string();
  std::memcpy(buffer, text.c_str(), text.size() + 1);
}

void CSetform::SetItemWordOrder(int address, bool lowWordFirst) {
  if (!form_) return;
  bool changed = false;
  for (CfgItem& item : form_->items) {
    // Several items may share an address, so the loop runs to the end. Items already in the wanted
    // order do not count as a change, which spares the view a needless update.
    if (item.address != address || item.lowWordFirst == lowWordFirst) continue;
    item.lowWordFirst = lowWordFirst;
    changed = true;
  }
  // The bytes are the same as before; the view is told because the values read from them differ.
  if (changed && showing_ && view_) view_->ImageReplaced(image_);
}

PluginRun CSetform::RunPlugin(std::size_t i) {
  if (i >= plugins_.size() || !getBuffer_ || !setBuffer_) return PluginRun::NoPlugin;
  BDllLibrary& lib = *plugins_[i].library;
  lib.SetMainHwnd(hwnd_);
  lib.CreateForm(language_);
  BDllStyle style;
  if (!lib.Style(style)) return PluginRun::BadStyle;
  // Fixed before the plug-in's form opens, so the confirmed block goes back to the very range it
  // was read from.
  const CfgZoneRange range{style.zone, style.address, style.length};
  const auto length = static_cast<std::size_t>(style.length);
  // Zeroed, with a margin past the block; only the style's length is used.
  std::vector<std::uint8_t> block(length + kBDllMargin, 0);
  // The code is 0x101: interface version 1 and one range, which is why the index is 0.
  if (!getBuffer_(kCallbackVersion | 1, &range, 0, block.data())) return PluginRun::NoBlock;
  std::fill(block.begin() + static_cast<std::ptrdiff_t>(length), block.end(), 0);
  lib.SetData(0, block.data());
  if (!lib.ShowForm()) return PluginRun::Cancelled;
  // Emptied before the plug-in answers, so bytes it does not fill reach the host as 0 and not as
  // the old data.
  std::fill(block.begin(), block.end(), 0);
  lib.GetData(0, block.data());
  std::fill(block.begin() + static_cast<std::ptrdiff_t>(length), block.end(), 0);
  return setBuffer_(kCallbackVersion | 1, &range, 0, block.data()) ? PluginRun::Stored : PluginRun::NotStored;
}

}  // namespace fb::setform
