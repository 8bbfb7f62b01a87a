#pragma once
// Whole-zone loops. Zones reach hundreds of MiB and these run on the user-interface thread, so
// they work eight bytes at a time.

#include <cstddef>
#include <cstdint>

namespace fb::bytes {

std::uint64_t Sum(const std::uint8_t* data, std::size_t count);

// Sum of the bytes whose property byte has none of the skip bits set.
std::uint64_t SumUnflagged(const std::uint8_t* data, const std::uint8_t* props, std::size_t count,
                           std::uint8_t skipBits);

// ANDs mask into every byte at an even buffer offset; firstOffset is the buffer offset of data[0].
void MaskEvenOffsets(std::uint8_t* data, std::size_t count, std::uint64_t firstOffset,
                     std::uint8_t mask);

// Writes even at even buffer offsets and odd at odd ones.
void FillAlternating(std::uint8_t* data, std::size_t count, std::uint64_t firstOffset,
                     std::uint8_t even, std::uint8_t odd);

// Reverses the byte order inside every complete group of 2, 4 or 8 bytes; a shorter tail stays.
void ReverseGroups(std::uint8_t* data, std::size_t count, int groupBytes);

bool AllEqual(const std::uint8_t* data, std::size_t count, std::uint8_t value);

// Offset of the first occurrence of pattern in data, or count when there is none. Linear in
// count + len whatever the bytes (a zone of zeros and a pattern 00...01 included).
std::size_t Find(const std::uint8_t* data, std::size_t count, const std::uint8_t* pattern, std::size_t len);

}  // namespace fb::bytes
