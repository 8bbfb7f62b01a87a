# The catalogue readers (index, records, algorithm headers and blocks) and the sim descriptor.
fb_fuzz(fuzz_catalog SOURCES catalog_fuzz.cpp
  DEPS fb_link fb_sim_descriptor fb_common_testing
  CORPUS ${CMAKE_CURRENT_SOURCE_DIR}/corpus/catalog)
