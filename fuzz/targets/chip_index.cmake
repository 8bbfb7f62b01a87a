# The catalogue browser's in-memory index.
fb_fuzz(fuzz_chip_index SOURCES chip_index_fuzz.cpp
  DEPS fb_chiptools
  CORPUS ${CMAKE_CURRENT_SOURCE_DIR}/corpus/chip_index)
