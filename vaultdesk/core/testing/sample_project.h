#pragma once
// Offline-project images for tests, made with the image codec the main program uses.

#include <cstdint>
#include <string>
#include <vector>

#include "libs/offline_image/image_format.h"

namespace fb::vault::testing {

// A project with an algorithm, parameters, serial code, two zones (zoneBytes and 100 bytes),
// power pins, a menu of two entries sharing a section, and an information block.
offline::OfflineImage SampleProject(const std::string& name, std::size_t zoneBytes, int seed = 1,
                                    std::optional<std::uint16_t> quantity = std::nullopt);
std::vector<std::uint8_t> SampleImage(const std::string& name, std::size_t zoneBytes, int seed = 1,
                                      std::optional<std::uint16_t> quantity = std::nullopt);

}  // namespace fb::vault::testing
