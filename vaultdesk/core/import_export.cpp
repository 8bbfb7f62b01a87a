// The Import and Export commands: containers in and out, ".qve" files through Sealgen.

#include <algorithm>
#include <fstream>

#include "base/atomic_file.h"
#include "base/disk_names.h"
#include "base/paths.h"
#include "libs/offline_image/image_format.h"
#include "platform/sealgen/qve_head.h"
#include "vaultdesk/core/container.h"
#include "vaultdesk/core/project_image.h"
#include "vaultdesk/core/sealgen_loader.h"
#include "vaultdesk/core/vault_core.h"

namespace fb::vault {

namespace {

// A sealed file holds a container and what the protection adds to it.
constexpr std::uintmax_t kLargestSealed = kLargestContainer + sealgen::kQveOverhead;

bool EndsWithQve(const std::string& name) {
  if (name.size() < 4) return false;
  std::string tail = name.substr(name.size() - 4);
  for (char& c : tail) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return tail == ".qve";
}

bool ReadAt(std::ifstream& in, std::uintmax_t at, std::uint8_t* into, std::size_t length) {
  in.seekg(static_cast<std::streamoff>(at));
  return length == 0 || static_cast<bool>(in.read(reinterpret_cast<char*>(into), static_cast<std::streamsize>(length)));
}

}  // namespace

bool VaultCore::ImportProjectFile(const std::filesystem::path& named) {
  // A file named in GBK (copied from a Chinese Windows system) by the name it has on disk.
  const std::filesystem::path path = OnDiskPath(named);
  std::error_code error;
  if (!std::filesystem::is_regular_file(path, error)) return false;
  const std::uintmax_t size = std::filesystem::file_size(path, error);
  std::ifstream in(path, std::ios::binary);
  if (error || !in) return false;
  const bool sealed = EndsWithQve(path.filename().string());
  auto refuse = [&](UnpackResult why) {
    if (why == UnpackResult::WrongCheckCode) feedback_.Message(msg::kWrongCheckCode);
    if (why == UnpackResult::Damaged) feedback_.Message(msg::kFileDamaged);
    feedback_.Status(msg::kImportFailed);
    return false;
  };
  // True when the library did not do its part, and the person has heard why.
  auto sealgenFailed = [&](SealgenResult result) {
    if (result == SealgenResult::NotLoaded) feedback_.Message(msg::kLoadLibraryFailed);
    else if (result != SealgenResult::Ok) feedback_.Status(msg::kDecryptFailed);
    return result != SealgenResult::Ok;
  };
  // Every file is judged by its head and key before its body is read: a plain container is read
  // only as far as its head states; a sealed file, which is opened whole, is not read when no
  // medium could take it, its head is not a sealed file's, or the container it seals does not
  // state itself to be one that fits.
  std::vector<std::uint8_t> bytes;
  if (!sealed) {
    std::uint8_t head[kContainerHead] = {}, key[kContainerKey] = {};
    if (size < kContainerFixed) return refuse(UnpackResult::Malformed);
    if (!ReadAt(in, 0, head, sizeof head) || !ReadAt(in, size - sizeof key, key, sizeof key))
      return refuse(UnpackResult::Malformed);
    std::uint64_t inner = 0;
    if (const UnpackResult checked = CheckContainerHead(head, key, size, &inner); checked != UnpackResult::Ok)
      return refuse(checked);
    // One buffer of what is read, the key in its last bytes: a large block is never copied into a
    // grown one.
    const auto stated = static_cast<std::size_t>(ContainerBytesRead(inner));
    bytes.resize(stated + sizeof key);
    if (!ReadAt(in, 0, bytes.data(), stated)) return refuse(UnpackResult::Malformed);
    std::copy(std::begin(key), std::end(key), bytes.begin() + static_cast<std::ptrdiff_t>(stated));
  } else {
    if (size > kLargestSealed) return refuse(UnpackResult::Malformed);
    if (!LoadSealgen(ProgramFolder())) {
      feedback_.Message(msg::kLoadLibraryFailed);
      return false;
    }
    std::uint8_t head[sealgen::kQveHeaderSize + kContainerHead] = {};
    if (!ReadAt(in, 0, head, sealgen::kQveHeaderSize) || !sealgen::QveHeadFits(head, size)) {
      feedback_.Status(msg::kDecryptFailed);
      return false;
    }
    if (size - sealgen::kQveOverhead < kContainerFixed) return refuse(UnpackResult::Malformed);
    std::uint8_t tail[kContainerKey + sealgen::kQveTagSize] = {};
    std::uint8_t first[kContainerHead] = {}, key[kContainerKey] = {};
    if (!ReadAt(in, 0, head, sizeof head) || !ReadAt(in, size - sizeof tail, tail, sizeof tail))
      return refuse(UnpackResult::Malformed);
    // A library without the look ahead opens every file whole, bounded by the size checked above;
    // the container is then judged once it is open.
    if (const SealgenResult peeked = PeekSealgen(ProgramFolder(), head, tail, size, first, key);
        peeked != SealgenResult::NoExport) {
      if (sealgenFailed(peeked)) return false;
      // Bytes that are no container's head: a wrong passphrase, or a file that only looks sealed.
      if (!ContainerHeadReadable(first, key)) {
        feedback_.Status(msg::kDecryptFailed);
        return false;
      }
      if (const UnpackResult checked = CheckContainerHead(first, key, size - sealgen::kQveOverhead);
          checked != UnpackResult::Ok)
        return refuse(checked);
    }
    bytes.resize(static_cast<std::size_t>(size));
    if (!ReadAt(in, 0, bytes.data(), bytes.size())) return refuse(UnpackResult::Malformed);
    if (sealgenFailed(RunSealgen(ProgramFolder(), bytes))) return false;
  }
  in.close();
  if (const UnpackResult unpacked = UnpackImportFile(bytes); unpacked != UnpackResult::Ok) return refuse(unpacked);
  if (!StripExportHeader(bytes)) return refuse(UnpackResult::Malformed);
  // The programmer shows names in GBK alone: a file an earlier build exported with a name GBK
  // lacks is not stored, as Make Offline Project makes no such name.
  if (CProjectImage project; ParseProject(project, bytes, OffsetUnit::Bytes) && !offline::ProgrammerTakesName(project.Name())) {
    feedback_.Message(msg::kNameNotGbk);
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
  std::uint16_t quantity = kNoQuantityLimit;
  CProjectImage project;
  if (!ReadParsedProject(row, project, quantity)) return false;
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
