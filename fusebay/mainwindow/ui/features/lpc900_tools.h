#pragma once
// The LPC900 family's own dialogs in the main window: read, verify (the LPC954 list among them)
// and erase on their operation routes, and the five configuration dialogs behind the
// configuration command.

#include "fusebay/chiptools/lpc900/ui/lpc900_host.h"
#include "fusebay/mainwindow/ui/main_feature.h"

namespace fb {

struct MainWorkspace;
class ConfigWords;
class ExplorerPane;
class LinkBinding;
class OperationCommands;

class Lpc900Tools : public MainFeature {
 public:
  Lpc900Tools(MainWorkspace& ws, OperationCommands& operations, ConfigWords& config, LinkBinding& links,
              ExplorerPane& explorer);

  Lpc900DialogHost Host();

 private:
  MainWorkspace& ws_;
  LinkBinding& links_;
  ExplorerPane& explorer_;
};

}  // namespace fb
