#include "fusebay/mainwindow/ui/config_words_ui.h"
#include "platform/setform/config_text.h"

#include <QDialog>
#include <exception>

#include "fusebay/buffer/zone_buffer.h"
#include "fusebay/common/app_context.h"
#include "fusebay/common/main_state.h"
#include "base/messages.h"
#include "fusebay/mainwindow/buffer_tools.h"
#include "fusebay/common/user_prompt.h"
#include "fusebay/link/basic_info.h"
#include "fusebay/link/hcs301_serial.h"

namespace fb {

TConfigWords::TConfigWords(ConfigWordsHost host, setform::ISetformView* view)
    : host_(std::move(host)),
      ownView_(view ? nullptr : std::make_unique<setform::SetformView>()),
      setform_(view ? view : ownView_.get()) {
  observer_ = host_.buffer->OnProtectedChange.Add(
      [this](int zone, std::uint32_t address) { HexEditCtrl1ProtectedChange(zone, address); });
}

TConfigWords::~TConfigWords() { host_.buffer->OnProtectedChange.Remove(observer_); }

bool TConfigWords::BindSetform() {
  configFileIsCf_ = false;
  const int language = LanguageCode();
  host_.app->state->Folders.CfgFolder = ConfigFolderForLanguage();
  const CBasicInfo* chip = Chip();
  const auto place = chip ? FindConfigForm(*chip, host_.app->state->Folders.CfgFolder) : std::nullopt;
  if (!place) {
    // Another chip's form would speak for this one: its lines in the pane, its items programmed.
    setform_.Cfg_freeForm();
    return false;
  }
  configFileIsCf_ = place->raw;
  setform_.Cfg_SetMainHwnd(host_.window);
  setform_.Cfg_freeForm();
  IZoneData& buffer = *host_.buffer;
  // A file the layer cannot read leaves no form: the command then shows nothing, and the chip's
  // defaults stay empty.
  (void)setform_.Cfg_CreateCFGForm(
      place->file, place->pluginFolder, language,
      [&buffer](int code, const setform::CfgZoneRange* r, int i, std::uint8_t* d) {
        return SetBufferCallback(buffer, code, r, i, d);
      },
      [&buffer](int code, const setform::CfgZoneRange* r, int i, std::uint8_t* d) {
        return GetBufferCallback(buffer, code, r, i, d);
      });
  FollowHcs301Counter();
  return true;
}

bool TConfigWords::RebindForLanguage() {
  if (!BindSetform()) return false;
  if (setform_.HasForm()) ShowBufferImage();
  return true;
}

void TConfigWords::FollowHcs301Counter() {
  const CBasicInfo* chip = Chip();
  if (!chip || !chip->Rules.Has(ChipRule::Hcs301)) return;
  setform_.SetItemWordOrder(static_cast<int>(kHcs301SerialOffset), host_.app->state->Hcs301Settings.Hcs301Up);
}

std::vector<std::uint8_t> TConfigWords::Zone3Image() {
  const CBasicInfo* chip = Chip();
  std::vector<std::uint8_t> image(chip ? static_cast<std::size_t>(ConfigImageLength(*chip)) : 0, 0);
  if (!image.empty() && !host_.buffer->GetData(kConfigZone, 0, static_cast<std::uint32_t>(image.size()), image.data()))
    image.clear();
  return image;
}

bool TConfigWords::WriteZone3(const std::vector<std::uint8_t>& image) {
  if (image.empty()) return false;
  return host_.buffer->SetData(kConfigZone, 0, static_cast<std::uint32_t>(image.size()), image.data(), false);
}

void TConfigWords::LoadConfigDefaults() {
  const CBasicInfo* chip = Chip();
  if (!chip || !chip->HasConfigFile) return;
  Call(host_.showConfigInfo);
  // Bytes the form's image does not cover keep what zone 3 holds.
  std::vector<std::uint8_t> image = Zone3Image();
  if (!setform_.Cfg_GetBuffValue(image.data(), static_cast<int>(image.size()))) return;
  if (!WriteZone3(image)) ShowBufferImage();
  host_.app->state->ConfigDefaults.ConfigDefaultData = image;
}

void TConfigWords::HexEditCtrl1ProtectedChange(int zone, std::uint32_t) {
  const CBasicInfo* chip = Chip();
  if (zone != kConfigZone || !chip || !chip->HasConfigFile || !setform_.HasForm()) return;
  ShowBufferImage();
}

void TConfigWords::ShowBufferImage() {
  // The counter's order may have changed with the bytes it placed.
  FollowHcs301Counter();
  const std::vector<std::uint8_t> image = Zone3Image();
  (void)setform_.Cfg_SetBuffValue(static_cast<int>(image.size()), image.data());
  Call(host_.showConfigInfo);
}

std::string TConfigWords::GetConfigString() {
  std::vector<char> text(setform::kMaxConfigText + 1, '\0');
  setform_.Cfg_GetConfigString(text.data(), text.size());
  return text.data();
}

std::vector<ConfigWordItem> TConfigWords::ConfigItems() {
  const CBasicInfo* chip = Chip();
  if (!chip || !chip->HasConfigFile) return {};
  return ConfigWordItems(GetConfigString(), ConfigImageLength(*chip));
}

void TConfigWords::RegisterLpc900Dialog(Lpc900ConfigDialog kind, Lpc900DialogFactory factory) {
  lpcDialogs_[kind] = std::move(factory);
}

void TConfigWords::BtnConfigClick() {
  const CBasicInfo* chip = Chip();
  if (!chip) return;
  MainState& state = *host_.app->state;
  if (!state.ProjectState.ProtectMode && host_.buffer->GetReadOnly()) {
    if (AskToMakeEditable(*host_.app->prompt)) {
      if (host_.makeEditable) host_.makeEditable();
      else host_.buffer->SetReadOnly(false);
    }
  }
  if (chip->Rules.family == ChipFamily::Lpc900) RunLpc900Command(*chip);
  else RunSetformCommand(*chip);
}

void TConfigWords::RunSetformCommand(const CBasicInfo& chip) {
  // A buffer left locked (No to making it editable) would drop the form's values: the form only
  // shows them, as in a protected project.
  const bool editable = !host_.app->state->ProjectState.ProtectMode && TakesEdits(*host_.buffer);
  bool refused = false;
  for (;;) {
    if (!setform_.Cfg_ShowCFGForm(editable, !configFileIsCf_)) {
      // After a refusal the form holds an image the buffer never took: the buffer's counts.
      if (refused) {
        const std::vector<std::uint8_t> image = Zone3Image();
        (void)setform_.Cfg_SetBuffValue(static_cast<int>(image.size()), image.data());
      }
      break;
    }
    if (!chip.HasConfigFile) break;
    std::vector<std::uint8_t> image = Zone3Image();
    if (!setform_.Cfg_GetBuffValue(image.data(), static_cast<int>(image.size()))) break;
    // Only a valid image reaches the buffer: Cancel after a refusal leaves zone 3 as it was.
    if (!CalibrationImageValid(chip, image)) {
      host_.app->prompt->Ask(Msg(S_Hint), Msg(S_CalibrationHint), PromptButtons::Ok, PromptIcon::Information);
      refused = true;
      continue;
    }
    Call(host_.showConfigInfo);
    // A buffer that stayed locked takes nothing: the form and the pane show what it holds, which
    // is what the chip will get.
    if (!WriteZone3(image)) ShowBufferImage();
    Call(host_.resizeSections);
    break;
  }
  Call(host_.focusBuffer);
}

void TConfigWords::RunLpc900Command(const CBasicInfo& chip) {
  const Lpc900ConfigDialog kind = Lpc900DialogFor(chip);
  const auto factory = lpcDialogs_.find(kind);
  if (factory == lpcDialogs_.end() || !factory->second) return;
  std::unique_ptr<QDialog> dialog;
  try {
    dialog = factory->second(host_.window, GetLpcFamily(chip));
    if (!dialog) return;
    lpcDialog_ = dialog.get();
    dialog->exec();
    Call(host_.showConfigInfo);
    Call(host_.resizeSections);
  } catch (const std::exception& e) {
    dialog.reset();
    host_.app->prompt->Ask(Msg(S_Hint), e.what(), PromptButtons::Ok, PromptIcon::Error);
  }
  dialog.reset();
  Call(host_.focusBuffer);
}

}  // namespace fb
