#pragma once
// How the simulated programmer recognises the files of our own installation tree that stand in
// for the programmer's real firmware: the pin-test bit streams and the USB controller's program.
// The tool that writes those files (tools/firmware_images) uses the same marks.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace fb::sim {

// A pin-test bit stream starts with one of these; the pin-level command measures only with the
// matching stream loaded.
inline constexpr std::string_view kPullUpStreamMark = "fbpins pull-up\n";
inline constexpr std::string_view kPullDownStreamMark = "fbpins pull-down\n";

// The controller program names the model it makes the controller answer as. The mark followed by
// that name and a zero starts both parts of the image: the low part at RAM 0x0000 and the high
// part at 0x6000. A controller leaves its boot program only for a program of its own model
// loaded whole.
inline constexpr std::string_view kControllerProgramMark = "fbusb:";
inline constexpr std::uint32_t kControllerLowPart = 0x0000;
inline constexpr std::uint32_t kControllerHighPart = 0x6000;
inline constexpr std::uint32_t kControllerImageSize = 0xE000;

// The text that starts each part of a controller program for the running name.
inline std::string ControllerProgramText(std::string_view runningName) {
  std::string text(kControllerProgramMark);
  text += runningName;
  text += '\0';
  return text;
}

// The smallest image a controller runs as runningName: both part texts, 0xFF elsewhere.
inline std::vector<std::uint8_t> MinimalControllerImage(std::string_view runningName) {
  std::vector<std::uint8_t> image(kControllerImageSize, 0xFF);
  std::string text = ControllerProgramText(runningName);
  for (std::uint32_t at : {kControllerLowPart, kControllerHighPart})
    for (std::size_t i = 0; i < text.size(); ++i) image[at + i] = static_cast<std::uint8_t>(text[i]);
  return image;
}

}  // namespace fb::sim
