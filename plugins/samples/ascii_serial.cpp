// Sample serial-number plug-in: every chip gets its number as eight ASCII digits at 0x10 of the
// first zone, followed by the byte sum of the digits (two bytes, low first).
//
// The numbers are the plug-in's own, whichever dialog programs the chip: the next one is kept in
// a small file beside the plug-in ("AsciiSerial.next", eight digits), or in the user's settings
// folder when the plug-in's folder cannot be written. Each chip's number is taken before the chip:
// the number after it is on disk first, under the folder's lock, so neither a kill nor another
// program on another programmer gives it again (a chip that fails leaves a gap). The file is
// replaced whole, so a cut write leaves the last number taken.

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

#include "base/folder_lock.h"

#define SAMPLE_EXPORT extern "C" __attribute__((visibility("default")))

namespace {
constexpr unsigned kAddress = 0x10;
constexpr int kDigits = 8;
constexpr long kLast = 99999999;
constexpr const char* kCounterName = "AsciiSerial.next";

// The number handed out for the chip being programmed; 0: none.
long pending = 0;

std::string Folder(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? "." : path.substr(0, slash);
}

// The user's settings folder, where the counter goes when the plug-in's folder is read-only.
std::string UsersFolder() {
  const char* config = std::getenv("XDG_CONFIG_HOME");
  const char* home = std::getenv("HOME");
  std::string folder = config && *config == '/' ? config : std::string(home ? home : ".") + "/.config";
  return folder + "/fusebay";
}

// make: the user's settings folder is made when the counter goes there (not while only describing).
std::string CounterFile(bool make) {
  Dl_info info{};
  if (dladdr(reinterpret_cast<void*>(&CounterFile), &info) && info.dli_fname) {
    const std::string here = Folder(info.dli_fname);
    struct stat st {};
    // By its mode too: the superuser may write any folder, but not one made read-only.
    if (::stat(here.c_str(), &st) == 0 && (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) != 0 &&
        ::access(here.c_str(), W_OK) == 0)
      return here + "/" + kCounterName;
  }
  const std::string folder = UsersFolder();
  if (make) ::mkdir(folder.c_str(), 0700);  // a failure shows when the counter is written
  return folder + "/" + kCounterName;
}

// The host hears only that no number came: the reason goes to the standard error.
bool Refuse(const std::string& why) {
  std::fprintf(stderr, "AsciiSerial: %s\n", why.c_str());
  return false;
}

// The next number the file keeps: 1 without a file, -1 (said why) for a file that holds no number.
long ReadCounter(const std::string& file) {
  std::FILE* in = std::fopen(file.c_str(), "r");
  if (!in && errno == ENOENT) return 1;
  if (!in) {
    Refuse(file + " cannot be read: " + std::strerror(errno));
    return -1;
  }
  char text[32] = {};
  const std::size_t n = std::fread(text, 1, sizeof text - 1, in);
  std::fclose(in);
  char* end = nullptr;
  const long value = std::strtol(text, &end, 10);
  if (n == 0 || end == text || value < 1 || value > kLast + 1) {
    Refuse(file + " holds no next number");
    return -1;
  }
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
  auto failed = [&file](int error) {
    return Refuse("the next number cannot be kept in " + file + ": " + std::strerror(error));
  };
  const int fd = ::mkstemp(temp.data());
  if (fd < 0) return failed(errno);
  static_cast<void>(::flock(fd, LOCK_EX | LOCK_NB));
  // Readable by the other accounts that may write the folder and so share the counter (a stage
  // starts private).
  static_cast<void>(::fchmod(fd, S_IRUSR | S_IWUSR | S_IRGRP | S_IROTH));
  char text[16];
  const int length = std::snprintf(text, sizeof text, "%08ld\n", value);
  errno = 0;
  const bool written = ::write(fd, text, static_cast<std::size_t>(length)) == length && ::fsync(fd) == 0;
  // A short write sets no errno: it is a full disk.
  const int error = written ? 0 : errno ? errno : ENOSPC;
  ::close(fd);
  if (error != 0 || std::rename(temp.c_str(), file.c_str()) != 0) {
    const int why = error != 0 ? error : errno;
    std::remove(temp.c_str());
    return failed(why);
  }
  return true;
}

}  // namespace

SAMPLE_EXPORT void SN_GetTitle(char* title) { std::strcpy(title, "ASCII serial number"); }

SAMPLE_EXPORT void SN_GetDescription(char* text) {
  // The host gives 8192 bytes; a path longer than a few thousand is none a system makes.
  const std::string file = CounterFile(false);
  const bool beside = file.compare(0, UsersFolder().size() + 1, UsersFolder() + "/") != 0;
  std::snprintf(text, 8192,
                "Eight decimal digits at 0x10 of the first zone, then their byte sum (2 bytes). The next number is "
                "kept in %s (%s); each chip takes its number before it is programmed, and a chip that fails leaves "
                "a gap.",
                file.substr(0, 4000).c_str(),
                beside ? "beside the plug-in: shared by the user accounts that can write its folder; one that "
                         "cannot keeps a number of its own"
                       : "for this user account only: the plug-in's folder cannot be written from it");
}

SAMPLE_EXPORT int SN_GetMaxSNBytes() { return kDigits + 2; }

// Made for no chip in particular.
SAMPLE_EXPORT void SN_GetDeviceInfo(char* chipName, char* maker) {
  chipName[0] = '\0';
  maker[0] = '\0';
}

// The host's chip number counts the chips of one dialog; the number written is the plug-in's.
SAMPLE_EXPORT bool SN_GetDataBeforeProgramming(int, int* zone, unsigned char* data, int* length, int* address) {
  const std::string file = CounterFile(true);
  // Programs on several programmers share the file: one counts on at a time, and one that keeps
  // the folder past the settings' own wait holds up no window for longer.
  const fb::FolderLock lock(Folder(file), fb::kOtherCopysTurn);
  if (!lock.ok()) return Refuse(lock.why());
  // The file as it stands: another program may have taken numbers meanwhile.
  const long number = ReadCounter(file);
  if (number < 1) return false;
  if (number > kLast) return Refuse("every number is used: " + file + " holds " + std::to_string(number));
  if (!WriteCounter(file, number + 1)) return false;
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
  // Its number was taken before the chip: nothing left to keep.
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
