#pragma once
// TConfigWords: the configuration words of the main window. It binds the current chip's
// configuration file to the configuration form (our Setform layer), keeps the form's image and
// zone 3 of the buffer in step both ways, runs the configuration command (the form for most
// chips, an LPC900 dialog for that family) and gives the operation dialogs the chip's
// configuration items.
//
// Zone 3 is handed back to the form on every change of the zone, also from inside the form's own
// buffer callbacks: the layer accepts those nested calls.

#include <QPointer>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "fusebay/mainwindow/config_words.h"
#include "platform/setform/setform.h"
#include "platform/setform/ui/setform_view.h"

class QDialog;
class QWidget;

namespace fb {

class CBasicInfo;
class CZoneBuffer;
struct AppContext;

struct ConfigWordsHost {
  AppContext* app = nullptr;  // state and prompt, read at each use
  // The current chip record, asked at each use; null while the window has none (nothing is done).
  std::function<CBasicInfo*()> chip;
  CZoneBuffer* buffer = nullptr;
  QWidget* window = nullptr;  // owns the forms
  // The configuration section of the information pane: refreshed, and its sections re-sized.
  std::function<void()> showConfigInfo;
  std::function<void()> resizeSections;
  std::function<void()> focusBuffer;
  // Makes the buffer editable (the edit command); null: the buffer's own flag.
  std::function<void()> makeEditable;
};

class TConfigWords {
 public:
  // A view of its own unless one is given (tests).
  explicit TConfigWords(ConfigWordsHost host, setform::ISetformView* view = nullptr);
  ~TConfigWords();
  TConfigWords(const TConfigWords&) = delete;
  TConfigWords& operator=(const TConfigWords&) = delete;

  // Binds the chip's configuration file in the language's folder (state Folders.CfgFolder set
  // from S_Lcid); false, and no form bound, when the chip has none or it is not there. A file the
  // layer cannot read leaves no form either.
  bool BindSetform();
  // After a language switch: the form in the new language's file, over what zone 3 holds (the
  // buffer keeps the user's settings; the pane and the form show them, not the defaults).
  bool RebindForLanguage();
  // The form's default image into zone 3 (not forced) and kept as the chip's defaults.
  void LoadConfigDefaults();
  // The buffer's data-changed event: a change of zone 3 goes to the form.
  void HexEditCtrl1ProtectedChange(int zone, std::uint32_t address);
  // The configuration command (BtnConfig, menuConfig, Ctrl+G, the pane's configuration section).
  void BtnConfigClick();

  std::string GetConfigString();
  // Where the information pane's configuration section is refreshed and re-sized.
  void SetInfoPane(std::function<void()> show, std::function<void()> resize) {
    host_.showConfigInfo = std::move(show);
    host_.resizeSections = std::move(resize);
  }
  // The chip's configuration items for the operation dialogs (none without a configuration file).
  std::vector<ConfigWordItem> ConfigItems();
  bool ConfigFileIsCf() const { return configFileIsCf_; }
  setform::CSetform& Setform() { return setform_; }
  setform::SetformView* View() { return ownView_.get(); }

  // The LPC900 configuration dialogs, by kind; the factory is told the sub-family. A kind without
  // a dialog does nothing.
  using Lpc900DialogFactory = std::function<std::unique_ptr<QDialog>(QWidget* parent, int family)>;
  void RegisterLpc900Dialog(Lpc900ConfigDialog kind, Lpc900DialogFactory factory);
  // The dialog shown last (while it is open), for tests.
  QDialog* Lpc900Dialog() const { return lpcDialog_; }

 private:
  void RunSetformCommand(const CBasicInfo& chip);
  void RunLpc900Command(const CBasicInfo& chip);
  std::vector<std::uint8_t> Zone3Image();
  bool WriteZone3(const std::vector<std::uint8_t>& image);
  // Zone 3 as the buffer holds it into the form and the information pane.
  void ShowBufferImage();
  // An HCS301's serial number reads in the word order its counter places it.
  void FollowHcs301Counter();
  CBasicInfo* Chip() const { return host_.chip ? host_.chip() : nullptr; }
  void Call(const std::function<void()>& f) {
    if (f) f();
  }

  ConfigWordsHost host_;
  std::unique_ptr<setform::SetformView> ownView_;
  setform::CSetform setform_;
  bool configFileIsCf_ = false;
  int observer_ = 0;
  std::map<Lpc900ConfigDialog, Lpc900DialogFactory> lpcDialogs_;
  QPointer<QDialog> lpcDialog_;
};

}  // namespace fb
