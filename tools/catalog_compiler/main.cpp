// fb_catalog_compiler: turns the catalogue sources into the files of the installation tree.
//   fb_catalog_compiler lib <source folder> <model> <output folder>
//       index.dvx and data.dvf of one model (B3K, R8, R5, Tiny)
//   fb_catalog_compiler bin <source folder> <algorithm folder> <output folder> [stamp file]
//       the algorithm files of one algorithm folder (B3K, Tiny)

#include <algorithm>
#include <cstdio>
#include <string>

#include "tools/catalog_compiler/catalog_source.h"

namespace {

int Usage() {
  std::fprintf(stderr,
               "usage: fb_catalog_compiler lib <sources> <model> <output folder>\n"
               "       fb_catalog_compiler bin <sources> <algorithm folder> <output folder> [stamp]\n");
  return 2;
}

int Error(const std::string& message) {
  std::fprintf(stderr, "fb_catalog_compiler: %s\n", message.c_str());
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace fb::catalog;
  if (argc < 5) return Usage();
  std::string command = argv[1];
  std::filesystem::path output = argv[4];
  CatalogSource source;
  std::string error;
  if (!LoadCatalogSources(argv[2], source, &error)) return Error(error);

  if (command == "lib") {
    CatalogFiles files;
    if (!BuildModelCatalog(source, argv[3], files, &error) ||
        !WriteFileAtomically(output / "index.dvx", files.index, &error) ||
        !WriteFileAtomically(output / "data.dvf", files.data, &error))
      return Error(error);
    return 0;
  }
  if (command == "bin") {
    std::string folder = argv[3];
    for (const AlgorithmSource& algorithm : source.algorithms) {
      if (std::find(algorithm.folders.begin(), algorithm.folders.end(), folder) == algorithm.folders.end())
        continue;
      std::string file;
      if (!BuildAlgorithm(algorithm, file, &error) ||
          !WriteFileAtomically(output / algorithm.fileName, file, &error))
        return Error(error);
    }
    if (argc > 5 && !WriteFileAtomically(argv[5], "", &error)) return Error(error);
    return 0;
  }
  return Usage();
}
