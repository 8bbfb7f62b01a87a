#pragma once
// The chip in a simulated socket as the program sees chips: found in the catalogue by name, and
// its memory read from and written to data files by the program's own readers and writers.

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "sim/core/unit.h"
#include "sim/core/unit_state.h"
#include "sim/offline/offline_run.h"

namespace fb::simtool {

// The model the unit is (whose catalogue its chips come from), read without copying its state.
std::string ModelOf(const sim::Unit& unit);

// A blank chip of the catalogue's chip name (maker optional), as the catalogue of the unit's
// model describes it, seated as its algorithm says. False with *error when the chip is not there
// or its algorithm cannot be read.
bool FindCatalogChip(const std::string& model, const std::string& chip, const std::string& maker,
                     sim::UnitState& seated, std::string* error);

// The catalogue's chip as the window shows it to an offline run: its zones (its name as the
// catalogue writes it, the address of its first byte, word cells, a fuse map's fuse numbers),
// present zones in order, and the ID it expects; nothing when the catalogue of the model has no
// such chip.
sim::OfflineRunTelling WindowTelling(const std::string& model, const std::string& chip, const std::string& maker);

// The file's data into zone k of the seated chip: Intel HEX (.hex, .ihx) at its addresses, binary
// (.bin) from the zone's first byte; cells the file does not give stay blank. False with *error,
// the chip unchanged, for a file that cannot be read or does not fit.
bool LoadZoneFromFile(sim::SocketState& socket, int zone, const std::filesystem::path& file,
                      std::string* error);

// Zone k of the chip to a file (Intel HEX at the zone's addresses, or binary holding the zone
// alone from its first byte, by its ending; replaced whole) or, without a file, as Intel HEX to out.
bool DumpZone(const sim::SocketState& socket, int zone, const std::filesystem::path& file,
              std::ostream& out, std::string* error);

}  // namespace fb::simtool
