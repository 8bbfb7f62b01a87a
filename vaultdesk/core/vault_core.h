#pragma once
// Vaultdesk's core: the programmers and their gang rings, the media and their file systems, the
// projects on them, import and export. The explorer window (vaultdesk/ui) owns one VaultCore and
// shows what it holds; everything here runs without Qt against the Wirebus layer.
//
// Results follow the house: bool or int, nonzero for success. What the person must see goes
// through IVaultFeedback (status texts by id, message boxes, questions, the progress bar).

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "base/clock.h"
#include "platform/wirebus/wirebus.h"
#include "vaultdesk/core/feedback.h"
#include "vaultdesk/core/medium_io.h"
#include "vaultdesk/core/programmer_info.h"
#include "vaultdesk/core/progress.h"
#include "vaultdesk/core/project_image.h"

namespace fb::vault {

inline constexpr const char* kGangModel = "Briskcut V6600";

class VaultCore {
 public:
  VaultCore(wirebus::LinkFactory links, IClock& clock, IVaultFeedback& feedback)
      : links_(std::move(links)), clock_(clock), feedback_(feedback), progress_(feedback) {}

  // --- programmers (programmer level) ---
  // A command-line download is pending: the search adds no rows.
  void SetDownloadPending(bool pending) { downloadPending_ = pending; }
  // Programmers another program holds are left out; when that leaves none, the status pane says
  // who has them.
  bool SearchProgrammers();
  // The programs that held programmers the last search could not open ("" for one not known).
  const std::vector<std::string>& BusyHolders() const { return busyHolders_; }
  // The model texts of the entries that have storage, one row each; entries (when given) gets the
  // entry each row shows. An entry that no longer answers gets no row, and sets *gone. Entries of
  // one model are told apart by their serial numbers (ProgrammerName).
  std::vector<std::string> ListProgrammers(std::vector<int>* entries = nullptr, bool* gone = nullptr);
  // The rows a search shows: those of ListProgrammers, none while a download is pending (the
  // download shows the medium's projects instead).
  std::vector<std::string> SearchRows(std::vector<int>* entries = nullptr) {
    if (entries) entries->clear();
    return downloadPending_ ? std::vector<std::string>{} : ListProgrammers(entries);
  }
  // What the person reads for the entry: its model, with its serial number (the unit text) where
  // another listed entry is of the same model.
  std::string ProgrammerName(int entry) const;
  ProgrammerList& Programmers() { return programmers_; }
  int CheckProgrammerOpen();
  // A unit of the current entry is no longer connected: a command that failed met the programmer
  // gone, not a fault of its medium.
  bool ProgrammerGone() const;
  void BlinkProgrammer(wirebus::CWirebus& bus);

  // --- media (medium level) ---
  // Rows top-down ("FLASH" above "CF"); empty with false when the programmer is gone. Without
  // announce the status pane is left to what a command just said (its result), apart from
  // failures.
  bool ListMedia(std::vector<std::string>& rows, bool announce = true);
  int ProbeMedia();
  bool GetCfCapacity(CProgrammerInfo& unit);
  bool GetFlashCapacity(CProgrammerInfo& unit);
  bool ProbeCfCard(bool announce = true) { return ProbeFileSystem(Medium::Cf, announce); }
  bool ProbeFlash(bool announce = true) { return ProbeFileSystem(Medium::Flash, announce); }
  // "CF" or "FLASH" in a medium row's text.
  static std::optional<Medium> MediumOfRow(const std::string& text);
  // The message of a medium without the project file system: it must be formatted first.
  static int UnformattedMessage(Medium m) { return m == Medium::Cf ? msg::kUnformattedCf : msg::kUnformattedFlash; }
  // The last medium opened was left without the file system because the person declined its
  // format.
  bool FormatDeclined() const { return formatDeclined_; }
  // While one is held, the question whether to format a medium found without the file system is
  // asked once: its answer holds for every further such medium, until the hold ends (the
  // hand-over download, which serves several programmers for one request).
  class OneFormatAnswer {
   public:
    explicit OneFormatAnswer(VaultCore& core) : core_(core) { core_.formatAnswerHeld_ = true; }
    ~OneFormatAnswer() {
      core_.formatAnswerHeld_ = false;
      core_.formatAnswer_.reset();
      core_.formatSubject_.clear();
    }
    // The question names the programmer it is asked for (one of several).
    void About(std::string programmer) { core_.formatSubject_ = std::move(programmer); }
    OneFormatAnswer(const OneFormatAnswer&) = delete;
    OneFormatAnswer& operator=(const OneFormatAnswer&) = delete;

   private:
    VaultCore& core_;
  };
  Medium CurrentMedium() const { return medium_; }
  void SetCurrentMedium(Medium m) { medium_ = m; }

  // --- progress ---
  Progress& progress() { return progress_; }
  void EstimateStoreSteps(std::uint64_t imageLength, int& counter) const;
  void EstimateDirectorySteps(int& counter);
  void EstimateDeleteSteps(int& counter, const std::vector<int>& selectedRows) const;
  void EstimateFormatSteps(Medium m, int& counter) const;

  // --- file system commands ---
  // The Format command on a medium row (medium level only; nullopt: no usable disk). Asks first.
  bool FormatSelectedMedium(std::optional<Medium> m);
  // A gang's medium on every unit (nothing for a single programmer).
  bool FormatMedium();
  bool CollateSelectedMedium(std::optional<Medium> m);
  bool CollateMedium(MediumIo& io);
  // File level: deletes the listed projects of these rows (by their slots). Asks first, then
  // passwordOk (when given) for each row; a refusal ends the command with 61529.
  bool DeleteSelectedProjects(const std::vector<int>& rows, const std::function<bool(int row)>& passwordOk = {});
  bool StoreOnMedium(Medium m, std::span<const std::uint8_t> image, std::uint16_t quantity);
  bool WritePinFiles(MediumIo& io);
  bool FormatMediumOf(CProgrammerInfo& unit, Medium m);

  // --- projects (file level) ---
  // Without announce the status pane is left to what a command just said (its result), apart
  // from failures.
  bool ReadDirectory(Medium m, bool announce = true);
  const std::vector<CProjectFileInfo>& Files() const { return files_; }
  bool IsQuantityControlled(int row);
  bool IsProjectProtected(int row);
  bool StoreProject(CProjectImage& project, std::span<const std::uint8_t> image);
  int AddProject(std::span<const std::uint8_t> image);
  // The whole project of a listed row as stored on the current unit (CF offsets in sectors),
  // with its quantity entry.
  bool ReadProject(int row, std::vector<std::uint8_t>& image, std::uint16_t& quantity);
  // The same parsed, its checksum checked: false when it cannot be read, does not parse (61511), or
  // is damaged (a box, 61594).
  bool ReadParsedProject(int row, CProjectImage& project, std::uint16_t& quantity);
  // Reads a listed row's project as far as its information block and checks the checksum the block
  // carries (as the programmer does before it runs the project), noting the result in its entry
  // (checked, damaged); false when it could not be read. The listing reads heads only: a project is
  // checked when it is looked at alone.
  bool CheckStoredProject(int row);

  // --- import and export ---
  // Export of a listed row: parse, lay out for FLASH with its quantity, and write the container.
  bool ExportProject(int row, const std::filesystem::path& path);
  // The container of a laid-out image written whole to path, or a message box: the file cannot
  // be opened (61565), or not written (61566).
  bool WriteExportFile(std::span<const std::uint8_t> laid, const std::filesystem::path& path);
  // The Import command on a chosen file; sealgen: the program folder's Sealgen library.
  bool ImportProjectFile(const std::filesystem::path& path);

  // Names a stored project gets must differ from every listed one (letter case ignored).
  bool NameTaken(const std::string& name) const;

 private:
  bool ProbeFileSystem(Medium m, bool announce);
  // Reads the tables of a medium; a medium without the file system is formatted when the
  // person agrees (offerFormat). False with a message otherwise: a medium left without the file
  // system says so, in the status pane after a refused format, in a box where none was offered.
  bool OpenMedium(MediumIo& io, FsTables& t, bool offerFormat);
  bool DeleteOnUnit(CProgrammerInfo& unit, Medium m, std::vector<int> slots);
  // The first length bytes (all with nullopt) of a listed row's project on the current unit, and
  // its quantity entry.
  bool ReadRowBytes(int row, std::optional<std::uint64_t> length, std::vector<std::uint8_t>& out,
                    std::uint16_t* quantity);
  bool StoreOnUnit(CProgrammerInfo& unit, Medium m, std::span<const std::uint8_t> image,
                   std::uint16_t quantity, bool* wrote);

  wirebus::LinkFactory links_;
  IClock& clock_;
  IVaultFeedback& feedback_;
  Progress progress_;
  ProgrammerList programmers_;
  // Links of programmers that went away: they keep the claim on them until a search finds them.
  std::vector<std::unique_ptr<wirebus::CWirebus>> away_;
  std::vector<std::string> busyHolders_;
  Medium medium_ = Medium::Flash;
  std::vector<CProjectFileInfo> files_;
  bool downloadPending_ = false;
  bool formatDeclined_ = false;
  bool formatAnswerHeld_ = false;
  std::optional<bool> formatAnswer_;  // the answer held, once given
  std::string formatSubject_;          // the programmer the question names, when one is named
  bool commitBegun_ = false;  // the last store had begun to commit its tables on some unit
};

// Blocks for an image of length bytes: the first free ones, lowest first, chained, with a new
// slot. False with the message id (61454 no space, 61505 too many files).
bool AllocateBlocks(MediumInfo& info, FsTables& t, std::uint64_t length, int& count,
                    std::vector<int>& blocks, int* message = nullptr);
// Before a store: a project whose name a listed row shows exactly gets the first free copy name
// ("复件 name", then "复件(1)name", ...); true when the name changed.
bool MakeCopyName(CProjectImage& project, const std::vector<CProjectFileInfo>& rows);

}  // namespace fb::vault
