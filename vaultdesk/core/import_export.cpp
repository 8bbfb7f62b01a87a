// The Import and Export commands: containers in and out, ".qve" files through Sealgen.

#include <fstream>

#include "fusebay/common/atomic_file.h"
#include "fusebay/common/paths.h"
#include "vaultdesk/core/container.h"
#include "vaultdesk/core/sealgen_loader.h"
#include "vaultdesk/core/vault_core.h"

namespace fb::vault {

namespace {

// A container larger than any medium can hold is not read.
constexpr std::uintmax_t kLargestImport = std::uintmax_t{1} << 31;

bool EndsWithQve(const std::string& name) {
  if (name.size() < 4) return false;
  std::string tail = name.substr(name.size() - 4);
  for (char& c : tail) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return tail == ".qve";
}

}  // namespace

bool VaultCore::ImportProjectFile(const std::filesystem::path& path) {
  std::error_code error;
  if (!std::filesystem::is_regular_file(path, error)) return false;
  const std::uintmax_t size = std::filesystem::file_size(path, error);
  if (error || size > kLargestImport) return false;
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
  {
    std::ifstream in(path, std::ios::binary);
    if (!in || (size > 0 && !in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(size))))
      return false;
  }
  if (EndsWithQve(path.filename().string())) {
    switch (RunSealgen(ProgramFolder(), bytes)) {
      case SealgenResult::NotLoaded: feedback_.Message(msg::kLoadLibraryFailed); return false;
      case SealgenResult::Failed: feedback_.Status(msg::kDecryptFailed); return false;
      case SealgenResult::Ok: break;
    }
  }
  switch (UnpackImportFile(bytes)) {
    case UnpackResult::WrongCheckCode:
      feedback_.Message(msg::kWrongCheckCode);
      feedback_.Status(msg::kImportFailed);
      return false;
    case UnpackResult::Malformed: feedback_.Status(msg::kImportFailed); return false;
    case UnpackResult::Ok: break;
  }
  if (!StripExportHeader(bytes)) {
    feedback_.Status(msg::kImportFailed);
    return false;
  }
  feedback_.WaitCursor(true);
  int added = AddProject(bytes);
  feedback_.WaitCursor(false);
  progress_.EndProgress();
  return added != 0;
}

bool VaultCore::ExportProject(int row, const std::filesystem::path& path) {
  // Quantity-controlled projects stay on their medium.
  if (IsQuantityControlled(row)) return false;
  std::vector<std::uint8_t> stored;
  std::uint16_t quantity = kNoQuantityLimit;
  if (!ReadProject(row, stored, quantity)) return false;
  CProjectImage project;
  if (!ParseProject(project, stored, medium_ == Medium::Cf ? OffsetUnit::Sectors : OffsetUnit::Bytes)) {
    feedback_.Status(msg::kProjectFormat);
    return false;
  }
  return WriteExportFile(BuildMediumImage(project, Medium::Flash, quantity), path);
}

bool VaultCore::WriteExportFile(std::span<const std::uint8_t> laid, const std::filesystem::path& path) {
  const std::vector<std::uint8_t> file = ScrambleInner(InnerOfImage(laid));
  // Written beside the target and renamed into place: a failed write leaves the old file whole.
  AtomicFileWriter out(path);
  std::error_code error;
  if (std::filesystem::is_directory(path, error) || !out.Open()) {
    feedback_.Message(msg::kOpenFileFailed);
    return false;
  }
  if (!out.Write(file.data(), file.size()) || !out.Commit()) {
    feedback_.Message(msg::kWriteFileFailed);
    return false;
  }
  return true;
}

}  // namespace fb::vault
