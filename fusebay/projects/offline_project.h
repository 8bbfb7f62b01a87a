#pragma once
// COfflineProject: the builder of an offline-project image from the current chip, its algorithm
// file, the data buffer, the serial-number settings, the mass-production operation list and the
// offline settings of the save dialog. One object serves one build: construct it right before
// Build, then take Image().
//
// Everything it reads comes in through OfflineInputs, so the builder runs the same from the main
// window and from tests.

#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "fusebay/common/main_state.h"
#include "fusebay/common/operation_codes.h"
#include "fusebay/common/zone_data.h"
#include "fusebay/link/basic_info.h"
#include "fusebay/projects/offline_build_error.h"
#include "fusebay/projects/offline_sources.h"
#include "fusebay/projects/offline_steps.h"
#include "libs/offline_image/image_format.h"
#include "libs/offline_image/image_writer.h"

namespace fb {

struct OfflineInputs {
  const CBasicInfo* chip = nullptr;
  IZoneData* buffer = nullptr;                 // the data buffer
  IFuseMap* fuses = nullptr;                   // the fuse map, for PLD chips
  std::vector<ConfigItem> configItems;         // the chip's configuration items, in file order
  // The algorithm file's blocks; algorithmRead false when the file could not be read.
  bool algorithmRead = false;
  std::span<const std::uint8_t> algorithmCode;
  std::span<const std::uint8_t> parameterBlock;
  // The serial-number routine ("data\s.bin"), whole; empty when it could not be read.
  std::span<const std::uint8_t> serialCode;
  std::span<const std::uint8_t> powerPinBlock;  // as the device link builds it
  SnSettingsGroup serial;
  OperationCodes batchList{};
  bool noPowerOnInProcedure = false;
  PowerOnParameterGroup powerOnRange;  // the main window's power-on range
  // The chip is a NAND flash whose spare areas the link sends between its pages.
  bool nandFlash = false;
  std::array<bool, 4> guideTicks{};  // the program-guide dialog's ckbParameter1 .. 4
  bool chinese = true;
  std::uint32_t quantity = offline::kNoQuantityLimit;  // 0xFFFF: no limit
  std::string memo;
};

class COfflineProject {
 public:
  explicit COfflineProject(const OfflineInputs& inputs);

  // name: the project name; password: the encoded block; time: 14 digits yyyymmddhhnnss. On an
  // error nothing is built and Detail() says which part was at fault.
  OfflineBuildError Build(const std::string& name, const offline::PasswordBlock& password,
                          const std::string& time);
  std::span<const std::uint8_t> Image() const { return image_.bytes(); }
  const std::string& Detail() const { return detail_; }
  // After a build: the buffer holds bytes other than 0xFF at addresses the chip record lists as
  // not verified; the window's program writes them, the project sends them erased and compares
  // them as such. The user is told which, in the active language; empty when there are none.
  std::string Notice() const;
  const std::vector<std::uint64_t>& ErasedAddresses() const { return erasedAddresses_; }

  // What the build put into the menu, as a reader decodes it: the run first, then the single
  // operations.
  const std::vector<offline::MenuEntry>& Menu() const { return menu_; }

 private:
  struct Section {
    offline::OperationSection section;
    std::size_t start = 0;  // image position once written
  };

  OfflineBuildError Fail(OfflineBuildError error, std::string detail);
  OfflineBuildError PrepareTexts(const std::string& name);
  OfflineBuildError SerialPlacement();
  OfflineBuildError BuildRun();
  OfflineBuildError BuildSingles();
  OfflineBuildError MakeSection(int kind, bool power, Section& out) const;
  // A step builder for the project's chip, buffer and power-on range.
  COfflineSteps Steps(std::vector<ConfigItem> items) const;
  OfflineBuildError Group(bool power, const std::function<OfflineBuildError(StepList&)>& steps,
                          StepList& out) const;
  bool EncryptHolds() const;
  // The zone is there and a program writes it (not left alone: "MotoUnUsedZone").
  bool Written(int zone) const;
  // The zone is there and a blank check or verify takes it (one left alone is left out in frames).
  bool Checked(int zone) const;
  // ... and its verify compares it (a write-only zone is compared by nobody).
  bool Compared(int zone) const;
  // The window verifies its first parameter box under masks, and the project's verify compares it.
  bool MaskedBoxCompared() const;
  std::string OperationName(int kind) const;  // in the project's language
  std::uint32_t BlockProgress(int kind, bool power) const;
  void WriteRecords(const offline::PasswordBlock& password);
  OfflineBuildError WriteZoneData();
  OfflineBuildError PrepareZone(int zone, std::uint8_t* bytes);
  void WriteSerialCode();

  OfflineInputs in_;
  const CBasicInfo& chip_;
  OfflineGeometry geometry_;
  OfflineBuildError geometryError_ = OfflineBuildError::None;
  int serialZone_ = -1;
  bool quantityRun_ = false;
  std::string detail_;
  std::string failedOperation_;  // the operation whose section could not be made
  std::vector<std::uint64_t> erasedAddresses_;  // see Notice()
  std::string gbkName_, gbkChip_, gbkMaker_, gbkMemo_;
  int serialWidth_ = 1;
  std::uint32_t serialPosition_ = 0;

  std::vector<Section> run_;
  std::vector<Section> singles_;  // in build order
  std::vector<offline::MenuEntry> menu_;
  std::vector<int> singleOfEntry_;  // per single menu entry: its index in singles_
  std::vector<int> singleHelp_;     // ... and its help text

  offline::ImageBuffer image_;
  std::array<std::size_t, kZoneCount + 1> zoneSlots_{};
  std::vector<std::size_t> helpSlots_;                 // per menu entry
  std::vector<std::vector<std::size_t>> sectionSlots_;  // per menu entry
  std::size_t algorithmSlot_ = 0, serialSlot_ = 0, parameterSlot_ = 0, infoSlot_ = 0, menuValue_ = 0;
};

}  // namespace fb
