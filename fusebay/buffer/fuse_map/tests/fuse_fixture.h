#pragma once
// Fuse-map geometries of the GAL chips, for the tests.

#include <array>

namespace fb::testing {

inline constexpr std::array<int, 7> kGal22v10 = {44, 132, 20, 1, 64, 1, 0};                        // 5892
inline constexpr std::array<int, 13> kGal16v8 = {32, 64, 8, 1, 64, 1, 8, 1, 64, 1, 2, 1, 0};       // 2194
inline constexpr std::array<int, 13> kGal20v8 = {40, 64, 8, 1, 64, 1, 8, 1, 64, 1, 2, 1, 0};       // 2706

}  // namespace fb::testing
