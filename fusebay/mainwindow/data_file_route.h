#pragma once
// Where the data-file commands take a chip's design from and put it: the fuse-map editor for a
// chip whose data are a fuse map (its JEDEC file), the buffer's zones for every other chip, an
// EPM3032A included (its POF, HEX and binary files). Open, reload and save all ask here, so a file
// is never read into or written from a place the window does not show; a file that cannot hold
// the design is refused with the reason. The file dialogs offer the types the save takes.

#include <string>
#include <string_view>
#include <vector>

namespace fb {

class CBasicInfo;

enum class DataFileCommand { Load, Save };
enum class DataFileRoute {
  Buffer,   // the load dialog and the buffer's writers (POF files through their own library)
  FuseMap,  // the fuse-map editor's JEDEC reader and writer
  Refused,  // nothing read or written; the reason says why
};

struct DataFileDecision {
  DataFileRoute route = DataFileRoute::Buffer;
  std::string reason;  // for the user, when refused
};

// extension: the file name's, lower case, with its point (".jed").
DataFileDecision RouteDataFile(const CBasicInfo& chip, std::string_view extension, DataFileCommand command);

// Whether the save command writes the chip's design to a file of the extension (lower case, with
// its point); the types it does, in that order (".hex", ".bin", ".jed", ".pof").
bool SavesAs(const CBasicInfo& chip, std::string_view extension);
std::vector<std::string> SaveTypes(const CBasicInfo& chip);

}  // namespace fb
