/*
 * Turns the reason an offline build was refused into the text shown to the user. Each reason maps
 * to one message, filled with the detail, the chip name, both or neither, depending on what the
 * reason is about.
 */
#include "fusebay/projects/offline_build_error.h"

#include "base/messages.h"

namespace fb {

// Strings that a message does not use are dropped, so a caller can pass both without knowing the
// reason, as HandOverProject does. A detail left empty is still handed to the messages that take
// one.
std::string OfflineBuildMessage(OfflineBuildError error, const std::string& detail, const std::string& chip) {
  switch (error) {
    // No error gives an empty string, so an empty result means there is nothing to show.
    case OfflineBuildError::None: return {};
    case OfflineBuildError::NameTooLong: return Txt(T_OfflineNameTooLong, {detail});
    case OfflineBuildError::SerialCodeMissing: return Txt(T_OfflineSerialCode, {detail});
    case OfflineBuildError::AlgorithmMissing: return Txt(T_OfflineAlgorithm, {detail});
    case OfflineBuildError::BadGeometry: return Txt(T_OfflineGeometry, {detail});
    // The one case that passes both strings, chip first; swapping them would hand the message its
    // arguments reversed.
    case OfflineBuildError::NoProgressSteps: return Txt(T_OfflineNoSteps, {chip, detail});
    case OfflineBuildError::TooManySteps: return Txt(T_OfflineTooManySteps, {detail});
    case OfflineBuildError::TooManySections: return Txt(T_OfflineTooManySections);
    case OfflineBuildError::CommandTooLong: return Txt(T_OfflineCommandTooLong, {detail});
    case OfflineBuildError::PldLayoutUnknown: return Txt(T_OfflinePldLayout, {chip});
    case OfflineBuildError::PldNewCommands: return Txt(T_OfflinePldCommands, {chip});
    case OfflineBuildError::NandSpareAreas: return Txt(T_OfflineNandSpare, {chip});
    case OfflineBuildError::WritesNeedComputer: return Txt(T_OfflineWritesNeedComputer, {chip});
    case OfflineBuildError::NotReadBack: return Txt(T_OfflineNotReadBack, {chip});
    case OfflineBuildError::LogicChip: return Txt(T_OfflineLogicChip, {chip});
    case OfflineBuildError::PowerOnByteMissing: return Txt(T_OfflinePowerOnByte);
    case OfflineBuildError::ZoneUnreadable: return Txt(T_OfflineZoneUnreadable, {detail});
    case OfflineBuildError::DataOutsideZone: return Txt(T_OfflineDataOutsideZone, {detail});
    case OfflineBuildError::SerialOutsideZone: return Txt(T_OfflineSerialOutsideZone);
    case OfflineBuildError::SerialStepTooLarge: return Txt(T_OfflineSerialStep, {detail});
    // Uses a message without the T_Offline prefix the others share, so changing that text may
    // affect more than offline builds.
    case OfflineBuildError::SerialStepZero: return Txt(T_SnStepZero);
    case OfflineBuildError::SerialFromPlugin: return Txt(T_OfflineSerialPlugin, {chip});
    case OfflineBuildError::ChipParamsTooLong: return Txt(T_OfflineChipParams);
    case OfflineBuildError::TextNotGbk: return Txt(T_OfflineTextNotGbk, {detail});
    case OfflineBuildError::BadBlankValue: return Txt(T_OfflineBlankValue, {detail});
    case OfflineBuildError::SramLosesData: return Txt(T_OfflineSram, {chip});
    case OfflineBuildError::CalibrationPerChip: return Txt(T_OfflineCalibration, {chip});
    case OfflineBuildError::IdTolerance: return Txt(T_OfflineIdTolerance, {chip});
    case OfflineBuildError::MaskedVerify: return Txt(T_OfflineMaskedVerify, {chip});
    case OfflineBuildError::SecurityByteBlank: return Txt(T_OfflineSecurityByteBlank, {chip});
    case OfflineBuildError::BadEraseSectors: return Txt(T_OfflineEraseSectors, {chip});
  }
  // Reached only by a value outside the enumerators, which then reads like None. With no default
  // label in the switch, a compiler can warn when a new reason is added without its message.
  return {};
}

}  // namespace fb
