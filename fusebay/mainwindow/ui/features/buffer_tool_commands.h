#pragma once
// The fill, block-fill, find, find-next, go-to and byte-swap commands of the main window, each
// around its small dialog on the buffer, and the last search that find next repeats.

#include <vector>

#include "fusebay/mainwindow/buffer_tools.h"
#include "fusebay/mainwindow/ui/main_feature.h"

namespace fb {

struct MainWorkspace;
struct ZoneChoice;

class BufferToolCommands : public MainFeature {
 public:
  explicit BufferToolCommands(MainWorkspace& ws);

  void menuFillBuffClick();
  void rmenuFillDataClick();
  void menuFindClick();
  void menuFindNextClick();
  void menuLocateClick();
  void N20Click();

  const FindState& Find() const { return find_; }

 private:
  std::vector<ZoneChoice> Zones() const;
  void Fill(int presetZone, std::uint32_t presetBegin, std::uint32_t presetEnd, bool remembered);

  MainWorkspace& ws_;
  FindState find_;
};

}  // namespace fb
