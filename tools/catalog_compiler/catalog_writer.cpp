/*
 * Writes catalogue and algorithm files as sequences of NUL-terminated strings, each checked and
 * converted to GBK before it is appended. WriteCatalog fills two buffers side by side, with the
 * index recording the size of each chip's record in the data. WriteAlgorithm writes header pairs
 * first and then length-prefixed binary blocks. Both build in memory and may leave a partial
 * result on failure, so a caller should save the bytes with WriteFileAtomically only after
 * success.
 */
#include "tools/catalog_compiler/catalog_writer.h"

#include <system_error>

#include "base/atomic_file.h"
#include "base/text.h"
#include "fusebay/link/catalog_reader.h"

namespace fb::catalog {
namespace {

bool Refused(std::string* error, const std::string& message) {
  if (error) *error = message;
  return false;
}

// Appends one string and its NUL.
bool Put(std::string& out, const std::string& utf8, std::size_t maxLength, std::string* error,
         bool raw = false) {
  // The length limit applies to the converted bytes, without the NUL, and not to the UTF-8 input.
  std::string gbk;
  if (raw) gbk = utf8;
  else if (!Utf8ToGbk(utf8, gbk)) return Refused(error, "no GBK form: " + utf8);
  // An embedded NUL would split the text in two and shift every string after it.
  if (gbk.find('\0') != std::string::npos) return Refused(error, "NUL inside a text: " + utf8);
  if (gbk.size() > maxLength) return Refused(error, "text longer than " + std::to_string(maxLength) + " bytes");
  out += gbk;
  out += '\0';
  return true;
}

// The tag is written as decimal text, so a pair is always two strings.
bool PutPair(std::string& out, const TagValue& pair, std::size_t maxLength, std::string* error) {
  return Put(out, std::to_string(pair.tag), maxLength, error) &&
         Put(out, pair.value, maxLength, error, pair.raw);
}

}  // namespace

bool WriteCatalog(const std::vector<MakerEntry>& makers, CatalogFiles& out, std::string* error) {
  out = {};
  const std::string signature(kCatalogSignature);
  Put(out.index, signature, kMaxCatalogString, nullptr);
  Put(out.data, signature, kMaxCatalogString, nullptr);
  bool first = true;
  for (const MakerEntry& maker : makers) {
    if (!Put(out.index, "_MANU", kMaxCatalogString, error) ||
        !Put(out.index, maker.name, kMaxCatalogString, error))
      return false;
    for (const ChipEntry& chip : maker.chips) {
      // With a signature string of 20 bytes and records of 300 and 200, the sizes are 320 and 200;
      // adding them up gives where each next record begins.
      std::size_t start = out.data.size();
      for (const TagValue& pair : chip.record)
        if (!PutPair(out.data, pair, kMaxCatalogString, error))
          return Refused(error, chip.name + ": " + (error ? *error : ""));
      // The first record's size counts the signature of data.dvf as well.
      std::size_t size = out.data.size() - (first ? 0 : start);
      // Cleared once for the whole catalogue, not per maker.
      first = false;
      // Series and type come before the chip they describe, as the chip browser reads them.
      for (const std::string& s : {std::string("_Ser"), chip.series, std::string("_Type"), chip.type,
                                   std::string("_CHP"), chip.name, std::string("_SIZE"), std::to_string(size)})
        if (!Put(out.index, s, kMaxCatalogString, error)) return Refused(error, chip.name + ": " + (error ? *error : ""));
    }
  }
  return true;
}

bool WriteAlgorithm(const AlgorithmImage& image, std::string& out, std::string* error) {
  out.clear();
  Put(out, std::string(kCatalogSignature), kMaxHeaderString, nullptr);
  for (const TagValue& pair : image.header) {
    // These tags announce the blocks below, so a header pair using one would be taken for a block.
    if (pair.tag == kTagCodeBlock || pair.tag == kTagParamBlock)
      return Refused(error, "tag " + std::to_string(pair.tag) + " is reserved for the blocks");
    if (!PutPair(out, pair, kMaxHeaderString, error)) return false;
    // The line break is a string with its own NUL: tag 16 with value 40 becomes "16", "40" and
    // "\r\n", each terminated.
    Put(out, "\r\n", kMaxHeaderString, nullptr);
  }
  if (image.code.size() > kMaxCodeBlock) return Refused(error, "code block over 16384 bytes");
  if (image.params.size() > kMaxParamBlock) return Refused(error, "parameter block over 7074 bytes");
  Put(out, std::to_string(kTagCodeBlock), kMaxHeaderString, nullptr);
  Put(out, std::to_string(image.code.size()), kMaxHeaderString, nullptr);
  // Appended directly because a block may contain NUL bytes, which Put refuses; the length before
  // it marks where it ends.
  out += image.code;
  // An empty parameter block is left out entirely, whereas the code block is written even with
  // length 0.
  if (!image.params.empty()) {
    Put(out, std::to_string(kTagParamBlock), kMaxHeaderString, nullptr);
    Put(out, std::to_string(image.params.size()), kMaxHeaderString, nullptr);
    out += image.params;
  }
  return true;
}

bool WriteFileAtomically(const std::filesystem::path& path, const std::string& bytes, std::string* error) {
  std::error_code ec;
  if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path(), ec);
  return fb::WriteFileAtomically(path, reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), error);
}

}  // namespace fb::catalog
