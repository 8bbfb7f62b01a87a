#pragma once
// One offline step as the firmware runs it: the command of the step, repeated as it says, with
// its slices of zone data sent or compared, and its reply checked against the stored patterns
// or the blank value. Old-protocol frames go through their carrier; new-protocol commands are
// single commands or phased transfers (start, data, end) whose data moves over the bulk pipes.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "libs/offline_image/image_format.h"
#include "sim/descriptor/descriptor.h"
#include "sim/offline/firmware_port.h"
#include "sim/offline/run_wording.h"

namespace fb::sim {

enum class StepOutcome {
  Done,
  Failed,     // the chip refused, or left something other than the project says
  CannotRun,  // a step this firmware does not run (see the README)
};

struct StepReport {
  StepOutcome outcome = StepOutcome::Done;
  // What went wrong, for people (UTF-8, in the project's language); for CannotRun what the
  // simulation does not model.
  std::string detail;
};

// A zone entry's data as the window shows it. Without one, an entry is named as the project
// names it and its places are byte offsets.
struct ZonePlace {
  std::string name;  // the zone's name as the catalogue writes it ("代码区"), said in the project's language
  std::optional<std::uint64_t> first;  // the window's address of its first byte
  bool words = false;                  // 16-bit cells, high byte first, at word addresses
  std::vector<std::uint32_t> fuses;    // a fuse map: the window's fuse number of each data byte
};

class StepRunner {
 public:
  // places: per zone entry, in entry order. algorithm: the project's, as the firmware runs it.
  // expectedId: the chip's ID as the window expects it (the catalogue's "1E5206", "106x"); empty:
  // the project's own (the patterns of its check, the ID its algorithm expects).
  StepRunner(FirmwarePort& port, const std::vector<offline::ZoneEntry>& zones, const std::vector<ZonePlace>& places,
             const RunWording& wording, const Descriptor& algorithm, std::string expectedId = {})
      : port_(port), zones_(zones), places_(places), wording_(wording), algorithm_(algorithm),
        expectedId_(std::move(expectedId)) {}

  StepReport Run(const offline::OperationStep& step);

 private:
  struct Transfer {
    std::uint8_t type = 0;
    std::uint8_t pipe = 0;
    std::uint64_t moved = 0;  // data bytes taken so far: the zone offset the next ones start at
    int zone = 0;             // the zone entry its data steps name
  };
  // Where a blank check of old frames left off: its rest step names no zone offset of its own.
  struct BlankEnd {
    int zone = 0;
    std::uint64_t offset = 0;
  };

  StepReport RunFrame(const offline::OperationStep& step);
  StepReport RunCrcFrame(const offline::OperationStep& step);
  StepReport RunSingle(const offline::OperationStep& step);
  StepReport RunPhase(const offline::OperationStep& step);
  // What the reply of repetition k holds against the step's checks (data: the chip's bytes, from
  // zone offset blankFrom for a blank check).
  StepReport Judge(const offline::OperationStep& step, std::uint32_t k, std::span<const std::uint8_t> reply,
                   std::span<const std::uint8_t> data, std::uint64_t blankFrom);
  // A reply that matches none of the step's patterns: the chip's ID against the one expected (as
  // the window says it), or a signature of its data.
  std::string PatternMismatch(const offline::OperationStep& step, std::span<const std::uint8_t> got) const;
  // The zones (and part of a zone) a signature check covers, as the window names them.
  std::string SignedArea(const offline::OperationStep& step) const;
  // The chip refused frame or command opcode with status: a chip failure worded as the window
  // words it (failure: the work's own failure code, by default the one of the opcode's role), a
  // step the chip's algorithm lacks (the project's fault), or one the simulation has no model of.
  StepReport Refused(std::uint8_t status, bool frame, std::uint8_t opcode, ErrorCode failure = ec::Ok) const;
  // The window's words for the code a chip's refusal ends the work with.
  std::string RefusalText(ErrorCode code) const;
  // A transfer that compares on the programmer's side (data out with a read opcode).
  static bool IsCompare(const Transfer& t);
  // The failure code of a transfer's work (opcode: the one that started it).
  ErrorCode TransferFailure(const Transfer& t, std::uint8_t opcode) const;
  StepReport NoReply(bool frame, std::uint8_t opcode) const;
  // The bytes of a zone entry from offset; nullopt with *why when the entry or slice is not there.
  std::optional<std::span<const std::uint8_t>> Slice(int zoneNumber, std::uint64_t offset, std::size_t length,
                                                     std::string& why) const;
  // The zone entry as the window names the zone ("Code"), or by its number.
  std::string ZoneText(int zoneNumber) const;
  // The zone entry that holds the data of the algorithm's zone t (0 when none does).
  int EntryOfZone(int t) const;
  // Where the cell that holds the data byte at offset shows in the window: its address (a word
  // address in a word zone), its fuse number, or its byte offset. cellBytes: 2 for a word.
  std::string CellPlace(int zoneNumber, std::uint64_t offset, int cellBytes) const;
  // A cell's value as the window shows it.
  std::string CellValue(int zoneNumber, std::uint32_t value, int cellBytes) const;
  // "Code(0x00000042: 0x00/ 0x65)": lead, the zone, the cell at offset, what the chip holds there
  // and what it should hold.
  std::string Difference(MsgId lead, int zoneNumber, std::uint64_t offset, int cellBytes, std::uint32_t chip,
                         std::uint32_t wanted) const;
  const ZonePlace* PlaceOf(int zoneNumber) const;

  FirmwarePort& port_;
  const std::vector<offline::ZoneEntry>& zones_;
  const std::vector<ZonePlace>& places_;
  const RunWording& wording_;
  const Descriptor& algorithm_;
  const std::string expectedId_;
  std::optional<Transfer> transfer_;  // a phased transfer under way
  std::optional<BlankEnd> blankEnd_;
};

}  // namespace fb::sim
