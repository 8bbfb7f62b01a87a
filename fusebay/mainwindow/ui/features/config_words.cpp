#include "fusebay/mainwindow/ui/features/config_words.h"

#include "fusebay/buffer/ui/hex_edit_ctrl.h"
#include "fusebay/mainwindow/ui/config_words_ui.h"
#include "fusebay/link/basic_info.h"
#include "fusebay/mainwindow/config_words.h"
#include "fusebay/mainwindow/ui/features/buffer_editing.h"
#include "fusebay/mainwindow/ui/features/operation_commands.h"
#include "fusebay/mainwindow/ui/main_workspace.h"
#include "fusebay/operations/ui/frm_program.h"

namespace fb {

ConfigWords::ConfigWords(MainWorkspace& ws, BufferEditing& editing, OperationCommands& operations) : ws_(ws) {
  ConfigWordsHost host;
  host.app = &ws.app;
  host.chip = [&ws] { return ws.chip.get(); };
  host.buffer = &ws.hexView.Buffer();
  host.window = &ws.window;
  host.focusBuffer = [&ws] { ws.FocusBuffer(); };
  host.makeEditable = [&editing] { editing.MakeEditable(); };
  // The Explorer pane hooks its configuration section in when it is added.
  words_ = std::make_unique<TConfigWords>(std::move(host));
  // Offered only for chips with a configuration file (the operation buttons' plan).
  ws.commands.Bind({"BtnConfig", "menuConfig"}, [this] { BtnConfigClick(); });
  operations.SetConfigItems([this] { return ProgramItems(); });
}

ConfigWords::~ConfigWords() = default;

void ConfigWords::ChipLoaded() {
  // The previous chip's configuration defaults never reach this chip's zone 3.
  ws_.state.ConfigDefaults.ConfigDefaultData.clear();
  std::vector<THexEditCtrl::SecretBytes> secrets;
  if (ws_.chip && ws_.chip->HasConfigFile && BindSetform()) {
    LoadConfigDefaults();
    // What the configuration keeps out of sight stays so in the buffer of a protected project.
    for (const ConfigWordItem& i : words_->ConfigItems())
      if (AreParameterValuesHidden(i.code))
        secrets.push_back({kConfigZone, static_cast<std::uint32_t>(i.address), static_cast<std::uint32_t>(i.length)});
  }
  ws_.hexView.SetSecretBytes(std::move(secrets));
}

bool ConfigWords::BindSetform() { return words_->BindSetform(); }
bool ConfigWords::RebindForLanguage() { return words_->RebindForLanguage(); }
void ConfigWords::LoadConfigDefaults() { words_->LoadConfigDefaults(); }
void ConfigWords::BtnConfigClick() { words_->BtnConfigClick(); }

std::vector<ConfigParameterItem> ConfigWords::ProgramItems() {
  std::vector<ConfigParameterItem> items;
  for (const ConfigWordItem& i : words_->ConfigItems())
    items.push_back({.code = i.code, .text = i.text, .address = i.address, .length = i.length, .shown = i.shown});
  return items;
}

}  // namespace fb
