#pragma once
// The export container (".qv4" files written by the export, read by the import): an inner block
// (version header, typed blocks, then the project image) wrapped with a check byte, a parity
// byte and 16 key bytes, the middle scrambled by a rolling XOR with the key.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>
#include <vector>

namespace fb::vault {

inline constexpr std::size_t kContainerFixed = 59;
inline constexpr std::size_t kContainerHead = 42;  // check byte, plain header, inner length
inline constexpr std::size_t kContainerKey = 16;   // at the end
inline constexpr std::size_t kExportHeaderSize = 20;
// The largest inner block a medium can take: the largest file system is laid out on 1 GiB (a CF
// card under 2 GiB), and its first 256 KiB hold no project.
inline constexpr std::uint64_t kLargestInner = std::uint64_t{1} << 30;
inline constexpr std::uint64_t kLargestContainer = kLargestInner + kContainerFixed;
inline constexpr char kExportVersion[] = "20070909.1001";

// The container bytes for an inner block. key: 16 key bytes (the random ones when empty).
std::vector<std::uint8_t> ScrambleInner(std::span<const std::uint8_t> inner,
                                        std::span<const std::uint8_t> key = {});
// The inner block of an image: the version header with no typed blocks, then the image.
std::vector<std::uint8_t> InnerOfImage(std::span<const std::uint8_t> image);

// Damaged: the parity byte is not that of the bytes it covers (a byte of the file changed).
enum class UnpackResult { Ok, WrongCheckCode, Malformed, Damaged };
// What a container of length bytes says of itself, from its first kContainerHead bytes and its
// last kContainerKey bytes alone, so that a file is judged before the rest of it is read; on Ok,
// *inner is the inner length its head states. Malformed: shorter than the fixed bytes, or a
// stated inner block that does not fit the file, cannot hold the version header or is larger
// than any medium could take. A file longer than its head states is not refused: only the
// stated bytes are read (ContainerBytesRead).
UnpackResult CheckContainerHead(std::span<const std::uint8_t> head, std::span<const std::uint8_t> key,
                                std::uint64_t length, std::uint64_t* inner = nullptr);
// Whether a head unscrambled with key holds what every container's head holds (byte 1 is 1, bytes
// 2..37 are 0), whatever its check byte says: the head of a sealed container decrypted with a
// wrong passphrase, or the bytes of a file that seals no container, do not.
bool ContainerHeadReadable(std::span<const std::uint8_t> head, std::span<const std::uint8_t> key);
// The bytes from a container's start that its unpacking reads, for a stated inner length: the
// head, the inner block and the parity byte. The key follows them, from the file's end.
inline constexpr std::uint64_t ContainerBytesRead(std::uint64_t inner) { return kContainerHead + inner + 1; }
// Unscrambles a container in place, the head, inner block and parity byte, checks the parity and
// moves the inner block to the front; bytes is cut to the inner block. Refused as
// CheckContainerHead refuses, and as Damaged when the parity does not hold.
UnpackResult UnpackImportFile(std::vector<std::uint8_t>& bytes);
// Moves the project image (behind the version header and its typed blocks) to the front; false
// when the block table or its blocks do not fit.
bool StripExportHeader(std::vector<std::uint8_t>& inner);

}  // namespace fb::vault
