#pragma once
// The main window's external-data command (menuLoadExternData): the buffer is filled by a data-
// source library of the program's "ExternDataSource" folder and then kept as a protected,
// hidden project buffer.

#include <QString>
#include <functional>
#include <optional>

#include "fusebay/mainwindow/ui/main_feature.h"

namespace fb {

struct MainWorkspace;

class ExternDataCommand : public MainFeature {
 public:
  explicit ExternDataCommand(MainWorkspace& ws);

  void menuLoadExternDataClick();

  // Picks the library; nullopt after Cancel. Tests replace it.
  std::function<std::optional<QString>()> ChooseLibrary;

 private:
  MainWorkspace& ws_;
};

}  // namespace fb
