/*
 * Builds a fresh set of load rules whenever a chip is loaded and lends it to DataLoading as a raw
 * pointer. LoadRules keeps ownership, so the pointer is withdrawn before the rules are replaced or
 * destroyed.
 */
#include "fusebay/mainwindow/ui/features/load_rules.h"

#include "fusebay/buffer/ui/hex_edit_ctrl.h"
#include "fusebay/mainwindow/chip_load_rules.h"
#include "fusebay/mainwindow/ui/features/data_loading.h"
#include "fusebay/mainwindow/ui/main_workspace.h"

namespace fb {

// The window's prompt at the moment of asking: tests and the program may swap it.
class LoadRules::Prompt : public IUserPrompt {
 public:
  explicit Prompt(MainWorkspace& ws) : ws_(ws) {}
  PromptAnswer Ask(const std::string& title, const std::string& text, PromptButtons buttons,
                   PromptIcon icon) override {
    return ws_.Prompt().Ask(title, text, buttons, icon);
  }

 private:
  MainWorkspace& ws_;
};

LoadRules::LoadRules(MainWorkspace& ws, DataLoading& loading)
    : ws_(ws), loading_(loading), prompt_(std::make_unique<Prompt>(ws)) {}

LoadRules::~LoadRules() { loading_.SetLoadRules(nullptr); }

void LoadRules::ChipLoaded() {
  // Detach first, then destroy: the other order would leave loading_ with a dangling pointer for a
  // moment. Without a chip it simply stays null.
  loading_.SetLoadRules(nullptr);
  rules_.reset();
  if (!ws_.chip) return;
  rules_ = std::make_unique<CChipLoadRules>(*ws_.chip, ws_.hexView.Buffer(), ws_.state.ConfigDefaults.ConfigDefaultData,
                                            *prompt_);
  loading_.SetLoadRules(rules_.get());
}

}  // namespace fb
