/*
 * Runs the fill, find, go-to and swap dialogs through ws_.dialogs, giving the first three the
 * current chip's present zones and the hex view's buffer. Both fill commands meet in Fill, which
 * makes the buffer editable before the dialog opens. The find dialog is handed find_, and find
 * next searches with what that member holds. Without a chip the commands return at once.
 */
#include "fusebay/mainwindow/ui/features/buffer_tool_commands.h"

#include "fusebay/buffer/ui/hex_edit_ctrl.h"
#include "base/messages.h"
#include "fusebay/link/basic_info.h"
#include "fusebay/mainwindow/ui/buffer_tool_dialogs.h"
#include "fusebay/mainwindow/ui/main_workspace.h"

namespace fb {

BufferToolCommands::BufferToolCommands(MainWorkspace& ws) : ws_(ws) {
  CommandTable& c = ws_.commands;
  c.Bind({"menuFillBuff"}, [this] { menuFillBuffClick(); });
  c.Bind({"rmenuFillData"}, [this] { rmenuFillDataClick(); });
  c.Bind({"BtnFind", "menuFind", "rmenuFind"}, [this] { menuFindClick(); });
  c.Bind({"menuFindNext", "rmenuFindNext"}, [this] { menuFindNextClick(); });
  c.Bind({"menuLocate", "rmenuLocate"}, [this] { menuLocateClick(); });
  c.Bind({"N20"}, [this] { N20Click(); });
  // A fill dialog opened through this registration gets no PresetRange call; that comes only from
  // Fill.
  ws_.dialogs.Register({{foFillData}, [this](QWidget* parent) {
                          return std::make_unique<TfrmFillData>(Zones(), ws_.hexView.Buffer(), ws_.Prompt(), parent);
                        }});
}

std::vector<ZoneChoice> BufferToolCommands::Zones() const {
  std::vector<ZoneChoice> zones;
  if (!ws_.chip) return zones;
  for (int z = 0; z < kZoneCount; ++z) {
    const tgZoneInfo& info = ws_.chip->Zone[static_cast<std::size_t>(z)];
    if (!info.Present) continue;
    // The entry carries the chip's zone index, not its place in the list: with only zones 0 and 3
    // present, the second entry is zone 3.
    zones.push_back({z, ZoneName(info.Name), static_cast<std::uint32_t>(info.Begin), static_cast<std::uint32_t>(info.End)});
  }
  return zones;
}

void BufferToolCommands::Fill(int presetZone, std::uint32_t presetBegin, std::uint32_t presetEnd, bool remembered) {
  // A locked buffer would refuse the fill without a word.
  if (!ws_.MakeBufferEditable()) return;
  RememberedDialogs::Command run;
  run.record = foFillData;
  run.remembered = remembered;
  run.create = [this](QWidget* parent) {
    return std::make_unique<TfrmFillData>(Zones(), ws_.hexView.Buffer(), ws_.Prompt(), parent);
  };
  // The parameters are captured by reference, which holds because Run returns only after the
  // dialog has closed.
  run.prepare = [&](QDialog& d) {
    static_cast<TfrmFillData&>(d).PresetRange(presetZone, presetBegin, presetEnd);
  };
  ws_.dialogs.Run(run);
}

void BufferToolCommands::menuFillBuffClick() {
  if (!ws_.chip || ws_.ProjectRefuses()) return;
  Fill(-1, 0, 0, true);
}

void BufferToolCommands::rmenuFillDataClick() {
  if (!ws_.chip || ws_.ProjectRefuses()) return;
  int zone = 0;
  std::uint32_t low = 0, high = 0;
  const CZoneBuffer& buffer = ws_.hexView.Buffer();
  buffer.GetSelectRegion(zone, low, high);
  std::uint32_t initAdr = 0;
  // The selection comes in bytes, but a word zone is addressed in words: bytes 0x10 to 0x1F become
  // words 0x08 to 0x0F. initAdr is only an output the call requires.
  if (buffer.IfWordStyle(zone, initAdr)) {
    low /= 2;
    high /= 2;
  }
  Fill(zone, low, high, false);
}

void BufferToolCommands::menuFindClick() {
  if (!ws_.chip) return;
  RememberedDialogs::Command run;
  run.remembered = false;
  run.create = [this](QWidget* parent) {
    return std::make_unique<TfrmFindData>(Zones(), ws_.hexView.Buffer(), ws_.Prompt(), find_, parent);
  };
  ws_.dialogs.Run(run);
}

void BufferToolCommands::menuFindNextClick() {
  if (!ws_.chip) return;
  // The search uses the zone, pattern and length in find_ without opening a dialog; only a miss is
  // reported.
  if (!ws_.hexView.Buffer().FindHexNext(static_cast<unsigned>(find_.FindZone), find_.FindPattern.data(),
                                        find_.FindLength)) {
    // The remainder keeps the index inside the zone array: a FindZone equal to kZoneCount names
    // zone 0.
    const std::string zoneName = ZoneName(ws_.chip->Zone[static_cast<std::size_t>(find_.FindZone % kZoneCount)].Name);
    ws_.Prompt().Ask(Msg(S_Hint), NotFoundText(Msg(S_NotFoundChar1), find_, zoneName), PromptButtons::Ok,
                     PromptIcon::Information);
  }
  ws_.FocusBuffer();
}

void BufferToolCommands::menuLocateClick() {
  if (!ws_.chip) return;
  RememberedDialogs::Command run;
  run.remembered = false;
  run.create = [this](QWidget* parent) {
    return std::make_unique<TfrmLocate>(Zones(), ws_.hexView.Buffer(), ws_.Prompt(), parent);
  };
  ws_.dialogs.Run(run);
}

void BufferToolCommands::N20Click() {
  // A swap changes every byte: protected projects refuse it like any other change.
  if (!ws_.chip || ws_.ProjectRefuses()) return;
  // Stays 0 unless the dialog is accepted, so a cancelled swap leaves the buffer alone.
  int bits = 0;
  RememberedDialogs::Command run;
  run.remembered = false;
  run.focus = RememberedDialogs::Command::Focus::None;
  run.create = [](QWidget* parent) { return std::make_unique<TfrmExchange>(parent); };
  // Run hands back only the result code, so the word size has to be read here, while the dialog
  // still exists.
  run.closed = [&](QDialog& d, int result) {
    if (result == QDialog::Accepted) bits = static_cast<TfrmExchange&>(d).WordBits();
  };
  if (ws_.dialogs.Run(run) != QDialog::Accepted || bits == 0) return;
  if (!ws_.hexView.ExchangeBuf(bits)) {
    ws_.Prompt().Ask(Msg(S_Hint), Txt(T_BufferProtected), PromptButtons::Ok, PromptIcon::Information);
  }
}

}  // namespace fb
