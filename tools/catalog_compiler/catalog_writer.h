#pragma once
// Writes the catalogue files (index.dvx, data.dvf) and algorithm files byte for byte as the
// catalogue reader reads them. Texts come in as UTF-8 and are written as GBK.

#include <filesystem>
#include <string>
#include <vector>

namespace fb::catalog {

struct TagValue {
  int tag = 0;
  std::string value;  // UTF-8, or bytes as they are when raw
  bool raw = false;
};

struct ChipEntry {
  std::string name, series, type;
  std::vector<TagValue> record;
};

struct MakerEntry {
  std::string name;
  std::vector<ChipEntry> chips;
};

struct CatalogFiles {
  std::string index;
  std::string data;
};

// index.dvx and data.dvf for the makers and chips in order. False when a text has no GBK form,
// holds a NUL, or is longer than a catalogue string may be.
bool WriteCatalog(const std::vector<MakerEntry>& makers, CatalogFiles& out, std::string* error);

struct AlgorithmImage {
  std::vector<TagValue> header;
  std::string code;    // raw bytes
  std::string params;  // raw bytes
};

// An algorithm file: the header pairs (a line break after each, as the files are laid out), the
// code block and the parameter block. False when a limit is passed.
bool WriteAlgorithm(const AlgorithmImage& image, std::string& out, std::string* error);

// Makes the file's folder, then writes it with the atomic writer: a reader never sees half a file.
bool WriteFileAtomically(const std::filesystem::path& path, const std::string& bytes, std::string* error);

}  // namespace fb::catalog
