// Finding the programmers, their gang rings and their media; the progress estimates.

#include <algorithm>

#include "vaultdesk/core/vault_core.h"

namespace fb::vault {

namespace {

constexpr int kTextLength = 64;

std::string Query(wirebus::CWirebus& bus, std::uint8_t query) {
  std::uint8_t text[kTextLength + 1] = {query};
  if (!bus.SysCheck(text, kTextLength)) return {};
  text[kTextLength] = 0;
  return reinterpret_cast<const char*>(text);
}

bool WithoutStorage(const std::string& model) {
  return model.starts_with("Briskcut R5") || model.starts_with("Briskcut R8");
}

// Rows of one model get each its serial number, as Fusebay's caption shows it.
std::string NamedApart(const std::string& model, const std::string& unitText, bool alike) {
  return alike && !unitText.empty() ? model + " - SN " + unitText : model;
}

// Unit texts of one gang agree in all but the last character.
bool SameGang(const std::string& a, const std::string& b) {
  return !a.empty() && a.size() == b.size() && a.compare(0, a.size() - 1, b, 0, b.size() - 1) == 0;
}

}  // namespace

bool VaultCore::SearchProgrammers() {
  int count = 0;
  {
    wirebus::CWirebus probe(links_);
    count = probe.GetDeviceCount();
  }
  // The links of the programmers listed before and of those that went away: a programmer that is
  // there is opened again on its own link, and one still away stays claimed. Let go in between,
  // it would be free for a moment, and a program that lent it (Fusebay) takes it back as soon as
  // it is free: this search and every one after would no longer find it.
  std::vector<std::unique_ptr<wirebus::CWirebus>> before = programmers_.ReleaseLinks();
  for (auto& link : away_) before.push_back(std::move(link));
  away_.clear();
  auto linkFor = [&](int number) {
    for (auto& link : before)
      if (link && link->IsProgrammer(number)) return std::move(link);
    return std::make_unique<wirebus::CWirebus>(links_);
  };
  struct KeepAway {
    std::vector<std::unique_ptr<wirebus::CWirebus>>& before;
    std::vector<std::unique_ptr<wirebus::CWirebus>>& away;
    // Those that are there again but not opened (another program has them now) are let go.
    ~KeepAway() {
      for (auto& link : before)
        if (link && !link->IsOpen()) away.push_back(std::move(link));
    }
  } keepAway{before, away_};
  files_.clear();
  busyHolders_.clear();
  if (count < 1) return false;
  int found = 0;
  for (int number = 0; number < count; ++number) {
    std::unique_ptr<wirebus::CWirebus> bus = linkFor(number);
    if (!bus->OpenUsb(number)) {
      if (bus->HeldBy()) busyHolders_.push_back(*bus->HeldBy());
      continue;
    }
    bus->SnSync();
    std::string model = Query(*bus, wirebus::kQueryModel);
    if (WithoutStorage(model)) {
      bus->Close();
      continue;
    }
    auto info = std::make_unique<CProgrammerInfo>();
    info->unitText = Query(*bus, wirebus::kQueryUnitText);
    info->model = model;
    info->number = number;
    info->bus = std::move(bus);
    CProgrammerInfo* unit = programmers_.Adopt(std::move(info));
    if (model.starts_with(kGangModel)) {
      unit->gang = true;
      bool joined = false;
      for (int e = 0; e < programmers_.Count(); ++e) {
        CProgrammerInfo* entry = programmers_.Entry(e);
        if (entry->gang && SameGang(entry->unitText, unit->unitText)) {
          ProgrammerList::JoinRing(entry, unit);
          joined = true;
          break;
        }
      }
      if (joined) continue;
    }
    // New entries go to the head: the first programmer found ends up current.
    programmers_.PushFront(unit);
    programmers_.SetCurrent(found++);
  }
  // Rather than an empty list alone: the programmer is there, another program has it. A search
  // that finds it free again takes that back.
  if (found == 0 && !busyHolders_.empty()) {
    feedback_.Status(msg::InUseBy(busyHolders_.front()));
  } else {
    feedback_.WithdrawStatus(msg::kInUseByFusebay);
    feedback_.WithdrawStatus(msg::kInUseByOther);
  }
  return found > 0;
}

std::vector<std::string> VaultCore::ListProgrammers(std::vector<int>* entries, bool* gone) {
  std::vector<std::string> rows;
  std::vector<const CProgrammerInfo*> units;  // each row's
  if (entries) entries->clear();
  for (int e = 0; e < programmers_.Count(); ++e) {
    CProgrammerInfo* unit = programmers_.Entry(e);
    std::string model;
    if (unit->bus) {
      unit->bus->SnSync();
      model = Query(*unit->bus, wirebus::kQueryModel);
    }
    if (model.empty() || !unit->bus->IsOpen()) {
      if (gone) *gone = true;
      continue;
    }
    if (WithoutStorage(model)) continue;
    rows.push_back(model);
    if (entries) entries->push_back(e);
    units.push_back(unit);
  }
  const std::vector<std::string> models = rows;
  for (std::size_t r = 0; r < rows.size(); ++r)
    rows[r] = NamedApart(models[r], units[r]->unitText, std::count(models.begin(), models.end(), models[r]) > 1);
  return rows;
}

std::string VaultCore::ProgrammerName(int entry) const {
  const CProgrammerInfo* unit = programmers_.Entry(entry);
  if (!unit) return {};
  int alike = 0;
  for (int e = 0; e < programmers_.Count(); ++e) alike += programmers_.Entry(e)->model == unit->model;
  return NamedApart(unit->model, unit->unitText, alike > 1);
}

int VaultCore::CheckProgrammerOpen() {
  CProgrammerInfo* unit = programmers_.Current();
  if (unit && unit->bus && unit->bus->IsOpen()) return 1;
  // The entry lost stays current, so that the command can tell it went away (ProgrammerGone);
  // the search that follows makes the first programmer found current.
  return 0;
}

bool VaultCore::ProgrammerGone() const {
  const std::vector<CProgrammerInfo*> ring = programmers_.RingOfCurrent();
  return std::any_of(ring.begin(), ring.end(), [](CProgrammerInfo* u) { return !u->bus || !u->bus->IsOpen(); });
}

void VaultCore::BlinkProgrammer(wirebus::CWirebus& bus) {
  bus.SnSync();
  const std::uint8_t on[2] = {1, 2}, off[2] = {1, 4};
  (void)bus.CtrlLed(on, 2);  // the light is a courtesy: its result is not read
  clock_.SleepMs(400);
  (void)bus.CtrlLed(off, 2);
}

bool VaultCore::ListMedia(std::vector<std::string>& rows, bool announce) {
  rows.clear();
  if (!CheckProgrammerOpen()) return false;
  int media = ProbeMedia();
  if (media & 2) {
    rows.insert(rows.begin(), "CF");
    (void)ProbeCfCard(announce);
  }
  if (media & 1) {
    rows.insert(rows.begin(), "FLASH");
    (void)ProbeFlash(announce);
  }
  return true;
}

int VaultCore::ProbeMedia() {
  int result = 0;
  programmers_.ForEachUnit([&](CProgrammerInfo& u) {
    if (u.cfPresent) {
      (void)CheckCfPresent(u);
    } else {
      (void)GetCfCapacity(u);
    }
    if (!u.flashPresent) (void)GetFlashCapacity(u);
    if (u.cfPresent) result |= 2;
    if (u.flashPresent) result |= 1;
    return true;
  });
  return result;
}

bool VaultCore::GetCfCapacity(CProgrammerInfo& u) {
  if (!u.bus) return false;
  u.bus->SnSync();
  wirebus::_ATADEVICE ata;
  if (!u.bus->InitCf(&ata, 1) || ata.Status() == 0 || !ata.Present()) {
    u.bus->SnSync();
    return false;
  }
  u.cfPresent = true;
  u.cf.capacity = std::uint64_t{ata.Sectors()} * 512;
  return true;
}

bool VaultCore::GetFlashCapacity(CProgrammerInfo& u) {
  if (u.flashPresent) return true;
  if (!u.bus) return false;
  std::uint8_t id[4] = {};
  int n = 0;
  if (!u.bus->ReadFlashID(id, &n) || n != 4) {
    u.bus->SnSync();
    return false;
  }
  // An unknown part is found with capacity 0: listed, but its file system is refused.
  u.flash.capacity = wirebus::FlashBytesOf(id[1]);
  u.flashPresent = true;
  return true;
}

std::optional<Medium> VaultCore::MediumOfRow(const std::string& text) {
  if (text.find("CF") != std::string::npos) return Medium::Cf;
  if (text.find("FLASH") != std::string::npos) return Medium::Flash;
  return std::nullopt;
}

bool VaultCore::OpenMedium(MediumIo& io, FsTables& t, bool offerFormat) {
  const bool cf = io.medium() == Medium::Cf;
  formatDeclined_ = false;
  // A format cut short is finished before the card is used: its pin files first.
  io.SetPinWriter([this](MediumIo& card) { return WritePinFiles(card); });
  std::string why;
  switch (io.Open(t, &why)) {
    case MediumIo::OpenResult::Ok:
      ReadFsGeometry(t.header, io.unit().InfoOf(io.medium()));
      return true;
    case MediumIo::OpenResult::ReadFailed:
      feedback_.Status(cf ? msg::kCfReadFailed : msg::kEepromFailed);
      return false;
    case MediumIo::OpenResult::Unusable:
      feedback_.MessageText((cf ? "CF: " : "FLASH: ") + why);
      return false;
    case MediumIo::OpenResult::NoFileSystem:
      break;
  }
  // Only a medium that was read whole and carries no file system is offered a format.
  std::string reason;
  if (!MakeHeader(io.medium(), io.unit().InfoOf(io.medium()).capacity, &reason)) {
    feedback_.MessageText((cf ? "CF: " : "FLASH: ") + reason);
    return false;
  }
  // Left as it is, the medium says why nothing can be read or stored there: a store (never
  // offered a format) in a box its own failure does not talk over.
  const int unformatted = UnformattedMessage(io.medium());
  if (!offerFormat) {
    feedback_.Message(unformatted);
    return false;
  }
  const std::string subject = formatSubject_.empty() ? std::string() : formatSubject_ + ": ";
  const bool agreed =
      formatAnswer_ ? *formatAnswer_
                    : feedback_.Confirm(subject + feedback_.Text(cf ? msg::kNoFileSystemCf : msg::kNoFileSystemFlash));
  if (formatAnswerHeld_) formatAnswer_ = agreed;
  if (!agreed) {
    feedback_.Status(unformatted);
    formatDeclined_ = true;
    return false;
  }
  if (!FormatMediumOf(io.unit(), io.medium())) return false;
  return io.Open(t) == MediumIo::OpenResult::Ok;
}

bool VaultCore::ProbeFileSystem(Medium m, bool announce) {
  const bool cf = m == Medium::Cf;
  auto say = [&](int id) {
    if (announce) feedback_.Status(id);
  };
  say(cf ? msg::kCheckingCf : msg::kCheckingFlash);
  return programmers_.ForEachUnit([&](CProgrammerInfo& u) {
    if (!u.Has(m)) return true;
    MediumIo io(u, m, nullptr);
    FsTables t;
    say(cf ? msg::kParsingCf : msg::kParsingFlash);
    if (!OpenMedium(io, t, true)) return false;
    say(cf ? msg::kCfFound : msg::kFlashFound);
    return true;
  });
}

// --- estimates ---

void VaultCore::EstimateStoreSteps(std::uint64_t n, int& counter) const {
  for (CProgrammerInfo* u : programmers_.RingOfCurrent()) {
    (void)u;
    if (medium_ == Medium::Flash)
      counter += static_cast<int>(n / 65536 + n / 32768 + 5 + (n % 32768 ? 2 : 0) + 1);
    else
      counter += static_cast<int>(2 * (n / 131072) + 12 + (n % 131072 ? 2 : 0) + 1);
  }
}

void VaultCore::EstimateDirectorySteps(int& counter) {
  for (CProgrammerInfo* u : programmers_.RingOfCurrent()) {
    MediumIo io(*u, medium_, nullptr);
    FsHeader h;
    if (!io.ReadHeader(h) || !h.HasBrisk()) return;
    counter += h.Files() * 2 + (medium_ == Medium::Cf ? 3 : 0);
  }
}

void VaultCore::EstimateDeleteSteps(int& counter, const std::vector<int>& rows) const {
  std::uint64_t s = 0;
  if (!rows.empty()) {
    std::size_t next = static_cast<std::size_t>(*std::min_element(rows.begin(), rows.end())) + 1;
    if (next < files_.size()) s = files_[next].size;
  }
  for (CProgrammerInfo* u : programmers_.RingOfCurrent()) {
    (void)u;
    if (medium_ == Medium::Flash)
      counter += static_cast<int>(3 + 2 * (2 * s / 65536) + 3);
    else
      counter += static_cast<int>(3 + s / 131072 + 2 * s / 131072 + 6);
  }
}

void VaultCore::EstimateFormatSteps(Medium m, int& counter) const {
  for (CProgrammerInfo* u : programmers_.RingOfCurrent()) {
    (void)u;
    counter += m == Medium::Flash ? 2 : 6;
  }
}

}  // namespace fb::vault
