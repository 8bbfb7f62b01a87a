#pragma once
// How the link is set up at start-up: which backend, and for the real programmer its USB
// identity and endpoints (not known for the hardware: the defaults are placeholders). Read from
// section [Linkvane] of "Linkvane.ini" in the program folder; the command line overrides.

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace fb::linkvane {

inline constexpr const char* kSettingsFile = "Linkvane.ini";
inline constexpr const char* kLinkOption = "--link";           // --link=sim or --link=usb
inline constexpr const char* kSimStateOption = "--sim-state";  // --sim-state=FOLDER

enum class Backend { Simulator, Usb };

struct LinkvaneSettings {
  Backend backend = Backend::Simulator;
  // Simulator: the state folder shared with other processes; empty keeps the units in memory
  // (a program's start fills in the user's own folder, StartupLinkvaneSettings).
  std::string simState;
  // Real programmer.
  std::uint16_t vendorId = 0x04B4;
  std::vector<std::uint16_t> productIds{0x8613};
  int interfaceNumber = 0;
  // Endpoint addresses of pipes 0 (status in), 1 (bulk in), 2 (commands out), 3 (bulk out).
  std::array<std::uint8_t, 4> endpoints{0x81, 0x86, 0x01, 0x02};
  // Per-device lock files, an absolute path; empty: the default place (LockFolderFor).
  std::string lockFolder;
};

// Keys: Backend (sim|usb), SimState, VendorId, ProductIds (comma list), Interface, Pipe0..Pipe3,
// LockFolder; numbers decimal or 0x hexadecimal, USB IDs hexadecimal always (ParseUsbId). A bad
// value keeps the default and is reported, naming the key and the value.
// A USB vendor or product ID as lsusb and udev rules write it: one to four hexadecimal digits,
// with or without "0x" ("04B4", "0x04b4"); nullopt for anything else. The one reading of an ID.
std::optional<std::uint16_t> ParseUsbId(std::string_view text);

LinkvaneSettings ParseLinkvaneSettings(std::string_view iniText,
                                       std::vector<std::string>* problems = nullptr);
// A missing file gives the defaults.
LinkvaneSettings LoadLinkvaneSettings(const std::filesystem::path& file,
                                      std::vector<std::string>* problems = nullptr);
// Applies --link and --sim-state ("--opt=value" or "--opt value"); other arguments are left
// alone. False, with a message, for a bad value.
bool ApplyLinkvaneArguments(LinkvaneSettings& settings, const std::vector<std::string>& args,
                            std::string* error);

// The simulated programmers every program of the user meets when none is named:
// $XDG_STATE_HOME/fusebay/sim-state (an absolute XDG_STATE_HOME only), else
// ~/.local/state/fusebay/sim-state. Empty without a home folder.
std::filesystem::path DefaultSimStateFolder();

// The settings a program starts with: Linkvane.ini of programFolder, then the command line
// (--link, --sim-state). Simulated programmers that neither names live in DefaultSimStateFolder(),
// so that Fusebay, the Vaultdesk it starts and fusebay-sim meet the same ones, as they would a
// programmer plugged in. False, *error saying why, for a bad command line; *problems gets the
// lines of the file that were passed over.
bool StartupLinkvaneSettings(const std::filesystem::path& programFolder, const std::vector<std::string>& args,
                             LinkvaneSettings& out, std::vector<std::string>* problems, std::string* error);

// Where the lock files of the settings' programmers live, whatever the environment: LockFolder
// when set; the state folder itself for simulated programmers kept in one (absolute, links
// resolved, as the simulator names it); else the user's own
// fixed place (DefaultLockFolder).
std::filesystem::path LockFolderFor(const LinkvaneSettings& settings);

}  // namespace fb::linkvane
