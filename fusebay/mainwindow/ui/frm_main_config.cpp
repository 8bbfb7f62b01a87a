// The main window's configuration words: the configuration form bound to the chip, and the
// configuration command. The work is TConfigWords'.

#include <QAction>
#include <QToolButton>

#include "fusebay/buffer/ui/hex_edit_ctrl.h"
#include "fusebay/mainwindow/ui/config_words_ui.h"
#include "fusebay/mainwindow/ui/frm_main.h"

namespace fb {

void TfrmMain::BindConfigCommands() {
  // Shown only for chips with a configuration file (the chip display decides).
  BtnConfig->setEnabled(true);
  MenuItem("menuConfig")->setEnabled(true);
  connect(BtnConfig, &QToolButton::clicked, this, &TfrmMain::BtnConfigClick);
  connect(MenuItem("menuConfig"), &QAction::triggered, this, &TfrmMain::BtnConfigClick);
}

void TfrmMain::CreateConfigWords() {
  ConfigWordsHost host;
  host.app = &ctx_;
  host.chip = [this] { return info_.get(); };
  host.buffer = &HexEditCtrl1->Buffer();
  host.window = this;
  host.focusBuffer = [this] { FocusBuffer(); };
  host.makeEditable = [this] { BtnEditClick(); };
  // The information pane's configuration section is not built yet; its refreshes go there.
  configWords_ = std::make_unique<TConfigWords>(host);
}

bool TfrmMain::BindSetform() { return configWords_ && configWords_->BindSetform(); }

void TfrmMain::LoadConfigDefaults() {
  if (configWords_) configWords_->LoadConfigDefaults();
}

void TfrmMain::BtnConfigClick() {
  if (configWords_) configWords_->BtnConfigClick();
}

}  // namespace fb
