#include "fusebay/mainwindow/data_file_route.h"

#include <algorithm>
#include <iterator>

#include "base/messages.h"
#include "fusebay/link/basic_info.h"

namespace fb {

DataFileDecision RouteDataFile(const CBasicInfo& chip, std::string_view extension, DataFileCommand command) {
  if (chip.Capabilities.fuseMapData) {
    if (extension == ".jed") return {DataFileRoute::FuseMap, {}};
    // Any other file is offered to the JEDEC reader, which says when it is none; a POF file holds
    // an Altera CPLD's buffer, and the buffer's writers would save the hidden buffer.
    if (command == DataFileCommand::Load && extension != ".pof") return {DataFileRoute::FuseMap, {}};
    return {DataFileRoute::Refused, Txt(T_DesignInFuseMap)};
  }
  // A PLD whose design is zone 0 of the buffer: a JEDEC file would go to or come from the hidden
  // fuse map.
  if (chip.Rules.Pld() && extension == ".jed") return {DataFileRoute::Refused, Txt(T_DesignInBuffer)};
  // A JEDEC file holds a PLD's fuses only; another chip's file of that name is read for what it is.
  if (command == DataFileCommand::Save && extension == ".jed") return {DataFileRoute::Refused, Txt(T_SaveJedNotPld)};
  return {DataFileRoute::Buffer, {}};
}

namespace {
constexpr std::string_view kSaveTypes[] = {".hex", ".bin", ".jed", ".pof"};
}  // namespace

bool SavesAs(const CBasicInfo& chip, std::string_view extension) {
  if (std::find(std::begin(kSaveTypes), std::end(kSaveTypes), extension) == std::end(kSaveTypes)) return false;
  if (RouteDataFile(chip, extension, DataFileCommand::Save).route == DataFileRoute::Refused) return false;
  // Two CPLDs have POF files of their own; no other chip's buffer is written as one.
  return extension != ".pof" || chip.Rules.Has(ChipRule::Epm3032a) || chip.Rules.Has(ChipRule::MaxII);
}

std::vector<std::string> SaveTypes(const CBasicInfo& chip) {
  std::vector<std::string> types;
  for (std::string_view type : kSaveTypes)
    if (SavesAs(chip, type)) types.emplace_back(type);
  return types;
}

}  // namespace fb
