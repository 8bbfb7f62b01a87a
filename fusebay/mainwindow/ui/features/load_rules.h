#pragma once
// The chip-family load rules given to the load dialog: made anew for every chip selected.

#include <memory>

#include "fusebay/mainwindow/ui/main_feature.h"

namespace fb {

class CChipLoadRules;
class DataLoading;
struct MainWorkspace;

class LoadRules : public MainFeature {
 public:
  LoadRules(MainWorkspace& ws, DataLoading& loading);
  ~LoadRules() override;

  void ChipLoaded() override;

 private:
  class Prompt;
  MainWorkspace& ws_;
  DataLoading& loading_;
  std::unique_ptr<Prompt> prompt_;
  std::unique_ptr<CChipLoadRules> rules_;
};

}  // namespace fb
