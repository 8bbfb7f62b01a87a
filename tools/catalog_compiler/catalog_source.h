#pragma once
// The readable sources of the default catalogue (data/catalog/) and what the compiler makes of
// them. chips.txt lists makers and chips in index order; algorithms/*.txt hold the algorithm
// files. The syntax is described in data/catalog/README.md.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sim/descriptor/descriptor.h"
#include "tools/catalog_compiler/catalog_writer.h"

namespace fb::catalog {

struct ChipSource {
  std::string maker, name, series, type;
  std::vector<std::string> models;
  std::vector<TagValue> record;  // in source order
  std::string where;             // "file:line", for messages
};

struct AlgorithmSource {
  std::string fileName;
  std::vector<std::string> folders;
  std::vector<TagValue> header;  // in source order
  sim::Descriptor behaviour;     // the header's opcodes are added by BuildAlgorithm
  std::string params;
  std::string where;
};

struct CatalogSource {
  std::vector<ChipSource> chips;
  std::vector<AlgorithmSource> algorithms;
};

// The programmer models' catalogue folders ("Lib\<model>\") and their algorithm folders.
inline constexpr std::string_view kModels[] = {"B3K", "R8", "R5", "Tiny"};
inline constexpr std::string_view kAlgorithmFolders[] = {"B3K", "Tiny"};
std::optional<std::string_view> AlgorithmFolderOf(std::string_view model);

// Appends the sections of one source text. False with "file:line: message" on a syntax error.
bool ParseCatalogSource(std::string_view text, const std::string& fileName, CatalogSource& out,
                        std::string* error);
// chips.txt and algorithms/*.txt (in name order) of a source folder.
bool LoadCatalogSources(const std::filesystem::path& folder, CatalogSource& out, std::string* error);

// The record value of a chip for a tag (the last pair of that tag), or nullopt.
std::optional<std::string> RecordValue(const ChipSource& chip, int tag);

// A record or header never inherits from the chip loaded before it only when it gives every
// field: these add a pair with an empty text or 0 for each field the source leaves out (not the
// adapter tags, whose absence means no choice), before the source's own pairs.
std::vector<TagValue> CompleteRecord(const ChipSource& chip);
std::vector<TagValue> CompleteHeader(const AlgorithmSource& algorithm);

// index.dvx and data.dvf of one model; every chip's algorithm must exist in the model's folder.
bool BuildModelCatalog(const CatalogSource& source, std::string_view model, CatalogFiles& out,
                       std::string* error);
// The descriptor an algorithm file carries: the behaviour with an entry for every opcode of the
// header.
bool MergedDescriptor(const AlgorithmSource& algorithm, sim::Descriptor& out, std::string* error);
bool BuildAlgorithm(const AlgorithmSource& algorithm, std::string& file, std::string* error);

}  // namespace fb::catalog
