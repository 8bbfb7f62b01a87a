#pragma once
// What a chip selection sets up for the new chip, worked out without Qt: the file-dialog filters,
// the power-on range of some microcontrollers, the zone of the default data file, the default
// operation list, the defaults of the operation dialogs and the texts of the selection.

#include <string>
#include <string_view>
#include <vector>

#include "fusebay/common/main_state.h"
#include "fusebay/common/operation_codes.h"
#include "fusebay/link/basic_info.h"
#include "fusebay/projects/form_option.h"

namespace fb {

// Filters of the data-file dialogs, written "description|patterns|description|patterns...", and
// the extension the save dialog gives a name typed without one of its types while "All files" is
// chosen: the first type it offers, as users' files carry it ("hex" for Intel HEX, never "HEX",
// which would stand beside the user's "fw.hex"; "jed" for a GAL).
struct FileFilters {
  std::string open, save;
  std::string saveSuffix = "hex";
};
FileFilters FileFiltersFor(const CBasicInfo& chip);
// The open command's own list, whatever the chip (the zone buttons keep the chip's list until then).
const char* OpenCommandFilter();
// Every type ("hex", "s19", ...) the data-file dialogs name for any chip: a name to save that ends
// in one of them keeps it (the save then says what it makes of a type the chip is not saved as).
std::vector<std::string> DataFileTypes();
// A filter of that form as Qt's file dialogs take it: "description (pattern pattern ...)".
std::vector<std::string> QtNameFilters(std::string_view filter);

// PowerOnLow and PowerOnHigh of a MOTOROLA or FREESCALE microcontroller: its adapter text holds
// two hexadecimal numbers joined by "~". 0 and 0 for every other chip, and for a text that does
// not read.
void PowerOnRangeFor(const CBasicInfo& chip, int& low, int& high);

// The zone the chip's default data file goes to (by the zone word of the record); -1 for none.
int DefaultFileZone(std::string_view zoneWord);

// The chip's operation list: [UnProtect] [Read ID / Erase in the chip's order] Program Verify
// [Protect], then the end marker.
OperationCodes DefaultOperationList(const CBasicInfo& chip, bool eraseBeforeId);
// What the chip brings to the operation dialogs' check boxes.
ChipDialogDefaults DialogDefaultsFor(const CBasicInfo& chip);

// The algorithm file's name as the pane shows it: without its extension, in capitals.
std::string AlgorithmStem(const std::string& file);
// The notice for a chip that must sit higher in the socket.
std::string PinOffsetNotice(const std::string& chipName, int rows);

}  // namespace fb
