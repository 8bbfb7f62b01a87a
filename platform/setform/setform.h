#pragma once
// Our configuration-form layer: the seven operations the main window calls, over one form at a
// time. A form is made from a configuration-form file (cfg_form_file.h) and holds the current
// image of the chip's configuration zone; the configuration text describes that image. The window
// itself is the view's (ui/), so this part runs without a display.
//
// The form reaches the data buffer only through the two callbacks the host gives: plug-ins read
// their block with the get callback and hand back what the user confirmed with the set callback.
// The host may call Cfg_SetBuffValue, Cfg_GetBuffValue and Cfg_GetConfigString from inside those
// callbacks and while the form is shown; none of them calls back.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/setform/bdll_library.h"
#include "platform/setform/cfg_form_file.h"

namespace fb::setform {

// One range of the data buffer: zone 0..3, buffer offset, bytes.
struct CfgZoneRange {
  std::int32_t zone = 0, address = 0, length = 0;
};

// code: bits 8-11 the interface version (1), bits 0-7 the number of ranges; index: the range to
// transfer; data: the bytes of that range. Non-zero when the range was transferred.
using CfgBufferCallback = std::function<int(int code, const CfgZoneRange* ranges, int index, std::uint8_t* data)>;
inline constexpr int kCallbackVersion = 0x100;

inline constexpr int kLanguageChinese = 67;
inline constexpr int kLanguageEnglish = 69;

class CSetform;

// The form's window.
class ISetformView {
 public:
  virtual ~ISetformView() = default;
  // Shows the form modally over image; true when it closed with OK and image holds what the user
  // confirmed. A form that is not editable only closes (false).
  virtual bool Show(CSetform& setform, std::vector<std::uint8_t>& image, bool editable, bool byFields) = 0;
  // The host replaced the image while the form is shown.
  virtual void ImageReplaced(const std::vector<std::uint8_t>& image) = 0;
};

// A plug-in the form offers.
struct PluginEntry {
  std::string name;  // file name
  std::string title, description;  // UTF-8
  std::unique_ptr<BDllLibrary> library;
};

// What a plug-in's use came to.
enum class PluginRun {
  Stored,      // the user confirmed and the block went to the buffer
  Cancelled,   // the plug-in's form closed otherwise
  BadStyle,    // the plug-in's style is not one the host can use: nothing transferred
  NoBlock,     // the buffer did not give the block: nothing shown
  NotStored,   // the buffer refused the confirmed block
  NoPlugin,
};

class CSetform {
 public:
  explicit CSetform(ISetformView* view = nullptr) : view_(view) {}
  ~CSetform();
  void SetView(ISetformView* view) { view_ = view; }

  // --- the seven operations ------------------------------------------------------------------
  void* Cfg_SetMainHwnd(void* hwnd);
  void Cfg_freeForm();
  // A form for the file; its image is the file's defaults at once. Plug-ins the file names are
  // loaded from pluginFolder; one that cannot be used is left out (PluginErrors says why). False
  // when the file cannot be read (no form afterwards) or a form is being shown.
  bool Cfg_CreateCFGForm(const std::filesystem::path& file, const std::filesystem::path& pluginFolder,
                         int language, CfgBufferCallback setBuffer, CfgBufferCallback getBuffer);
  // Shows the form modally. byFields false shows each item as its bytes. True after OK on an
  // editable form: the form's image is then what the user confirmed.
  bool Cfg_ShowCFGForm(bool editable, bool byFields);
  // Copies the first length bytes of the image (at most the image); false without a form.
  bool Cfg_GetBuffValue(std::uint8_t* buffer, int length);
  // The image takes length bytes (at most the image's length; the rest stays).
  bool Cfg_SetBuffValue(int length, const std::uint8_t* buffer);
  // The configuration text with its NUL, cut to fit size (8192 for the full text). Empty without
  // a form.
  void Cfg_GetConfigString(char* buffer, std::size_t size);

  // --- for the view and tests ----------------------------------------------------------------
  bool HasForm() const { return form_ != nullptr; }
  const CfgForm* Form() const { return form_.get(); }
  const std::vector<std::uint8_t>& Image() const { return image_; }
  const std::filesystem::path& File() const { return file_; }
  std::string ConfigString() const;
  int Language() const { return language_; }
  void* MainHwnd() const { return hwnd_; }
  bool Showing() const { return showing_; }
  const std::string& LoadError() const { return loadError_; }
  const std::vector<std::string>& PluginErrors() const { return pluginErrors_; }
  std::vector<PluginEntry>& Plugins() { return plugins_; }
  // Runs plug-in i: its form over the block it reads from the buffer, and what the user confirmed
  // back into the buffer.
  PluginRun RunPlugin(std::size_t i);
  // The items at image byte address of a form in the big byte order read their value with its
  // 16-bit words least significant first (lowWordFirst) or most significant first, from now on:
  // a value the host itself places there word by word, in an order its user chooses. The bound
  // form only.
  void SetItemWordOrder(int address, bool lowWordFirst);

 private:
  void LoadPlugins(const std::filesystem::path& folder);

  ISetformView* view_;
  void* hwnd_ = nullptr;
  std::unique_ptr<CfgForm> form_;
  std::filesystem::path file_;
  std::vector<std::uint8_t> image_;
  int language_ = 0;
  CfgBufferCallback setBuffer_, getBuffer_;
  std::vector<PluginEntry> plugins_;
  std::vector<std::string> pluginErrors_;
  std::string loadError_;
  bool showing_ = false;
};

}  // namespace fb::setform
