// Sample serial-number plug-in: every chip gets its number as eight ASCII digits at 0x10 of the
// first zone, followed by the byte sum of the digits (two bytes, low first).
//
// The numbers are the plug-in's own, whichever dialog programs the chip: the next one is kept in
// a small file beside the plug-in ("AsciiSerial.next", eight digits), or in the user's settings
// folder when the plug-in's folder cannot be written. A number is handed out before each chip and
// counted on only once the host says the chip was programmed; the file is replaced whole, so a
// cut write leaves the last number counted.

#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#define SAMPLE_EXPORT extern "C" __attribute__((visibility("default")))

namespace {
constexpr unsigned kAddress = 0x10;
constexpr int kDigits = 8;
constexpr long kLast = 99999999;
constexpr const char* kCounterName = "AsciiSerial.next";

// The number handed out for the chip being programmed; 0: none.
long pending = 0;
// Why keeping the counter failed, for the host's message.
std::string failure;

std::string Folder(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? "." : path.substr(0, slash);
}

std::string CounterFile() {
  Dl_info info{};
  if (dladdr(reinterpret_cast<void*>(&CounterFile), &info) && info.dli_fname) {
    const std::string here = Folder(info.dli_fname);
    if (::access(here.c_str(), W_OK) == 0) return here + "/" + kCounterName;
  }
  const char* config = std::getenv("XDG_CONFIG_HOME");
  const char* home = std::getenv("HOME");
  std::string folder = config && *config ? config : std::string(home ? home : ".") + "/.config";
  folder += "/fusebay";
  ::mkdir(folder.c_str(), 0700);
  return folder + "/" + kCounterName;
}

// The next number the file keeps: 1 without a file, -1 for a file that holds no number.
long ReadCounter(const std::string& file) {
  std::FILE* in = std::fopen(file.c_str(), "r");
  if (!in) return errno == ENOENT ? 1 : -1;
  char text[32] = {};
  const std::size_t n = std::fread(text, 1, sizeof text - 1, in);
  std::fclose(in);
  char* end = nullptr;
  const long value = std::strtol(text, &end, 10);
  if (n == 0 || end == text || value < 1 || value > kLast + 1) return -1;
  return value;
}

// The counter is staged as ".AsciiSerial.next.new~XXXXXX" beside it, the program's own pattern
// for a save under way, and renamed over it once on disk.
std::string StagePrefix(const std::string& file) {
  return Folder(file) + "/." + file.substr(file.rfind('/') + 1) + ".new~";
}

// Stages a writer killed half-way left; called under the folder's lock, so no writer is at work.
void SweepStages(const std::string& file) {
  const std::string prefix = StagePrefix(file);
  const std::string name = prefix.substr(prefix.rfind('/') + 1);
  DIR* dir = ::opendir(Folder(file).c_str());
  if (!dir) return;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string found = entry->d_name;
    if (found.size() == name.size() + 6 && found.compare(0, name.size(), name) == 0)
      ::unlink((Folder(file) + "/" + found).c_str());
  }
  ::closedir(dir);
}

bool WriteCounter(const std::string& file, long value) {
  SweepStages(file);
  std::string temp = StagePrefix(file) + "XXXXXX";
  const int fd = ::mkstemp(temp.data());
  if (fd < 0) {
    failure = "cannot write " + file + ": " + std::strerror(errno);
    return false;
  }
  static_cast<void>(::flock(fd, LOCK_EX | LOCK_NB));
  char text[16];
  const int length = std::snprintf(text, sizeof text, "%08ld\n", value);
  const bool written = ::write(fd, text, static_cast<std::size_t>(length)) == length && ::fsync(fd) == 0;
  const int error = errno;
  ::close(fd);
  if (!written || std::rename(temp.c_str(), file.c_str()) != 0) {
    failure = "cannot write " + file + ": " + std::strerror(written ? errno : error);
    std::remove(temp.c_str());
    return false;
  }
  return true;
}

// Programs on several programmers share the file: one counts on at a time.
class FolderLock {
 public:
  explicit FolderLock(const std::string& folder) : fd_(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
    if (fd_ >= 0)
      while (::flock(fd_, LOCK_EX) != 0 && errno == EINTR) {
      }
  }
  ~FolderLock() {
    if (fd_ >= 0) ::close(fd_);
  }

 private:
  int fd_;
};

}  // namespace

SAMPLE_EXPORT void SN_GetTitle(char* title) { std::strcpy(title, "ASCII serial number"); }

SAMPLE_EXPORT void SN_GetDescription(char* text) {
  std::strcpy(text,
              "Eight decimal digits at 0x10 of the first zone, then their byte sum (2 bytes). The next number is kept "
              "in AsciiSerial.next beside the plug-in and counts on after each programmed chip.");
}

SAMPLE_EXPORT int SN_GetMaxSNBytes() { return kDigits + 2; }

// Made for no chip in particular.
SAMPLE_EXPORT void SN_GetDeviceInfo(char* chipName, char* maker) {
  chipName[0] = '\0';
  maker[0] = '\0';
}

// The host's chip number counts the chips of one dialog; the number written is the plug-in's.
SAMPLE_EXPORT bool SN_GetDataBeforeProgramming(int, int* zone, unsigned char* data, int* length, int* address) {
  const long number = ReadCounter(CounterFile());
  if (number < 1 || number > kLast) return false;
  pending = number;
  char digits[kDigits + 1];
  std::snprintf(digits, sizeof digits, "%08ld", number);
  unsigned sum = 0;
  for (int i = 0; i < kDigits; ++i) {
    data[i] = static_cast<unsigned char>(digits[i]);
    sum += data[i];
  }
  data[kDigits] = static_cast<unsigned char>(sum & 0xFF);
  data[kDigits + 1] = static_cast<unsigned char>(sum >> 8);
  *zone = 0;
  *length = kDigits + 2;
  *address = static_cast<int>(kAddress);
  return true;
}

SAMPLE_EXPORT bool SN_DoAfterProgramming(int, char* message) {
  if (pending == 0) {
    std::snprintf(message, 1024, "No serial number was handed out since the last one programmed.");
    return true;
  }
  const std::string file = CounterFile();
  const FolderLock lock(Folder(file));
  // Another program may have counted on meanwhile: the file never goes back.
  const long kept = ReadCounter(file);
  const long next = kept > pending ? kept : pending + 1;
  if (!WriteCounter(file, next)) {
    std::snprintf(message, 1024, "%s", failure.c_str());
    return false;
  }
  std::snprintf(message, 1024, "Serial number %08ld programmed.", pending);
  pending = 0;
  return true;
}

// Two ranges: the digits and their sum.
SAMPLE_EXPORT int SN_GetSNRange(int index, int* zone, unsigned* address, unsigned* length) {
  *zone = 0;
  *address = index == 1 ? kAddress + kDigits : kAddress;
  *length = index == 1 ? 2 : kDigits;
  return 1;
}
