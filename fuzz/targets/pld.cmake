# The fuse-map library: open a map file and read every row and every cell of it.
fb_fuzz(fuzz_pld_map SOURCES pld_map_fuzz.cpp DEPS pld CORPUS ${CMAKE_CURRENT_SOURCE_DIR}/corpus/pld_map)
